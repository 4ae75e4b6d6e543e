# Renders the manual page as plain text: groff's terminal output without
# the overstrikes that make bold and underlined letters on a terminal.
# cmake -DGROFF=<groff> -DPAGE=<page> -DOUTPUT=<file> -P manual_text.cmake
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff cannot render ${PAGE} (${status}):\n${errors}")
endif()
file(WRITE ${OUTPUT} "${text}")
