# What the zip for Windows users holds, in one folder: the programs, the
# README, the manual pages as plain text (Windows has no man; rendo.txt is
# the page in its Windows form), the licence, the nightly batch file and
# the example data under examples\. Every text file has CR LF line ends,
# as Windows' own editors and the Command Prompt want them.
find_program(RENDO_GROFF_PROGRAM groff REQUIRED)
set(RENDO_ZIP_DIR ${CMAKE_BINARY_DIR}/zip)
set(RENDO_ZIP_FILES)
foreach(source IN ITEMS rendo.1 rendo-chart.1 rendo.dat.5)
  string(REGEX REPLACE "\\.[0-9]$" "" page ${source})
  add_custom_command(OUTPUT ${RENDO_ZIP_DIR}/${page}.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${RENDO_GROFF_PROGRAM}
            -DPAGE=${PROJECT_SOURCE_DIR}/doc/${source}
            -DOUTPUT=${RENDO_ZIP_DIR}/${page}.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
    DEPENDS doc/${source} cmake/manual_text.cmake
    VERBATIM)
  list(APPEND RENDO_ZIP_FILES ${RENDO_ZIP_DIR}/${page}.txt)
endforeach()
# Text files of the source tree and where the zip has them.
foreach(copy IN ITEMS "README.md;README.md" "LICENSE;LICENSE"
                      "examples/nightly/rendo-nightly.bat;rendo-nightly.bat"
                      "examples/VORN1.LOG;examples/VORN1.LOG"
                      "examples/VORN2.LOG;examples/VORN2.LOG"
                      "examples/AREAS.BBS;examples/AREAS.BBS"
                      "examples/RENDO.DAT;examples/RENDO.DAT"
                      "examples/earlier/VORN.LOG;examples/earlier/VORN.LOG")
  list(GET copy 0 source)
  list(GET copy 1 packed)
  add_custom_command(OUTPUT ${RENDO_ZIP_DIR}/${packed}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source}
            -DOUTPUT=${RENDO_ZIP_DIR}/${packed}
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf_copy.cmake
    DEPENDS ${source} cmake/crlf_copy.cmake
    VERBATIM)
  list(APPEND RENDO_ZIP_FILES ${RENDO_ZIP_DIR}/${packed})
endforeach()
add_custom_target(zip_files ALL DEPENDS ${RENDO_ZIP_FILES})

install(TARGETS rendo rendo-chart RUNTIME DESTINATION .)
install(DIRECTORY ${RENDO_ZIP_DIR}/ DESTINATION .)
