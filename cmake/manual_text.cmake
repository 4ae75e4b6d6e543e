# Renders a manual page as plain text for the Windows zip: groff's terminal
# output without the overstrikes that make bold and underlined letters on a
# terminal, in the page's Windows form (-rW1: switches with /, paths with \),
# with CR LF line ends.
# cmake -DGROFF=<groff> -DPAGE=<page> -DOUTPUT=<file> -P manual_text.cmake
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rW1 ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff cannot render ${PAGE} (${status}):\n${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
