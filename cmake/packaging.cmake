# What Rendo installs and how it is packed: the install rules (one folder
# for Windows; the usual tree, manual pages and Debian documentation files
# elsewhere), the CPack settings of the Debian package, the Windows zip and
# the source tarball, and the tests of what they deliver. Included by the
# top CMakeLists.txt once the programs and the test suite are defined.

include(GNUInstallDirs)
# Named by the Debian changelog and copyright file as well as the packages.
set(RENDO_PACKAGE_MAINTAINER "Rendo maintainers <maintainers@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
if(WIN32)
  include(cmake/windows_zip.cmake)
else()
  install(TARGETS rendo rendo-chart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The documentation files are made in build/<preset>/doc/: the Debian
  # copyright file, whose licence text is that of LICENSE, and the changelog;
  # the manual pages and the changelog are gzipped, as Debian's policy wants
  # them (man and zless read them as they are).
  set(RENDO_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE RENDO_LICENSE)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" RENDO_COPYRIGHT
         "${RENDO_LICENSE}")
  set(RENDO_COPYRIGHT ${CMAKE_MATCH_1})
  string(FIND "${RENDO_LICENSE}" "Permission is hereby granted" RENDO_GRANT)
  string(SUBSTRING "${RENDO_LICENSE}" ${RENDO_GRANT} -1 RENDO_LICENSE_TEXT)
  string(STRIP "${RENDO_LICENSE_TEXT}" RENDO_LICENSE_TEXT)
  # A paragraph of the copyright format: every line indented by one space,
  # an empty line written as " .".
  string(REPLACE "\n\n" "\n.\n" RENDO_LICENSE_TEXT "${RENDO_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " RENDO_LICENSE_TEXT " ${RENDO_LICENSE_TEXT}")
  configure_file(packaging/debian/copyright.in ${RENDO_DOC_DIR}/copyright @ONLY)
  configure_file(packaging/debian/changelog.in ${RENDO_DOC_DIR}/changelog.text
                 @ONLY)

  set(RENDO_MAN_PAGES rendo.1 rendo.dat.5 rendo-chart.1)
  find_program(RENDO_GZIP_PROGRAM gzip)
  set(RENDO_GZIP_SUFFIX "")
  if(RENDO_GZIP_PROGRAM)
    set(RENDO_GZIP_SUFFIX .gz)
  endif()
  set(RENDO_DOC_OUTPUTS)
  foreach(file IN ITEMS changelog ${RENDO_MAN_PAGES})
    if(file STREQUAL "changelog")
      set(source ${RENDO_DOC_DIR}/changelog.text)
    else()
      set(source ${PROJECT_SOURCE_DIR}/doc/${file})
    endif()
    set(commands COMMAND ${CMAKE_COMMAND} -E copy ${source} ${RENDO_DOC_DIR}/${file})
    if(RENDO_GZIP_PROGRAM)
      # -n: no name or time stamp, so the package is the same on every build.
      list(APPEND commands COMMAND ${RENDO_GZIP_PROGRAM} -9nf ${RENDO_DOC_DIR}/${file})
    endif()
    add_custom_command(OUTPUT ${RENDO_DOC_DIR}/${file}${RENDO_GZIP_SUFFIX}
                       ${commands} DEPENDS ${source} VERBATIM)
    list(APPEND RENDO_DOC_OUTPUTS ${RENDO_DOC_DIR}/${file}${RENDO_GZIP_SUFFIX})
  endforeach()
  add_custom_target(docs ALL DEPENDS ${RENDO_DOC_OUTPUTS})

  foreach(page IN LISTS RENDO_MAN_PAGES)
    string(REGEX MATCH "[0-9]$" section ${page})
    install(FILES ${RENDO_DOC_DIR}/${page}${RENDO_GZIP_SUFFIX}
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  install(FILES LICENSE ${RENDO_DOC_DIR}/copyright
                ${RENDO_DOC_DIR}/changelog${RENDO_GZIP_SUFFIX}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # A nightly job to copy: the script (executable, to be installed as it
  # is), its systemd service and timer, the cron line, and the settings of
  # the tosser that sends the posted reports. The package creates no user,
  # directory or log file of its own: the README says how.
  install(PROGRAMS examples/nightly/rendo-nightly
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES examples/nightly/rendo-nightly.service
                examples/nightly/rendo-nightly.timer
                examples/nightly/rendo-nightly.cron
                examples/nightly/crashmail.prefs
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# `cpack -G DEB` builds the Debian package, `cpack --config
# CPackSourceConfig.cmake` the source tarball.
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_PACKAGE_NAME rendo)
set(CPACK_PACKAGE_VENDOR "The Rendo authors")
set(CPACK_PACKAGE_CONTACT ${RENDO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "statistics and reports from Vorn echomail processor logs")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Rendo reads the activity logs of the FidoNet echomail processor Vorn,\n"
    "the echomail areas file and its own history database, and writes five\n"
    "reports (runtime, inbound distribution, duplicates, echomail traffic\n"
    "and zero traffic) to a text file or as FTS-0001 *.MSG messages to post\n"
    "in an echo. rendo-chart draws the history database as charts: a\n"
    "self-contained HTML page, an SVG file, or the daily numbers as CSV.")
# `cpack -G ZIP` in the Windows build packs what its install rules install.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${RENDO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
find_program(RENDO_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(RENDO_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # The libraries a g++ 12 build links against.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" RENDO_SOURCE_REGEX
       ${PROJECT_SOURCE_DIR})
set(CPACK_SOURCE_IGNORE_FILES
    "^${RENDO_SOURCE_REGEX}/build/"
    "^${RENDO_SOURCE_REGEX}/\\.git(/|$)"
    "^${RENDO_SOURCE_REGEX}/\\.cache/"
    "^${RENDO_SOURCE_REGEX}/compile_commands\\.json$")
include(CPack)

if(BUILD_TESTING AND WIN32)
  # The zip for Windows users, and what it holds.
  find_program(RENDO_OBJDUMP_PROGRAM ${RENDO_MINGW_PREFIX}-objdump REQUIRED)
  add_test(NAME install.zip
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DWORK_DIR=${CMAKE_BINARY_DIR}/test-zip
            -DCPACK=${CMAKE_CPACK_COMMAND} -DOBJDUMP=${RENDO_OBJDUMP_PROGRAM}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/tests/zip_package.cmake)
elseif(BUILD_TESTING)
  # What `cmake --install` and the packages deliver. Both run the install
  # rules of this tree, so they take turns; lintian then checks the Debian
  # package that the packages test leaves behind.
  find_program(RENDO_MAN_PROGRAM man)
  add_test(NAME install.tree
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_BINARY_DIR}/test-install
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            "-DMAINTAINER=${RENDO_PACKAGE_MAINTAINER}"
            -DMAN=${RENDO_MAN_PROGRAM} -DGZIP=${RENDO_GZIP_PROGRAM}
            -P ${PROJECT_SOURCE_DIR}/tests/install_tree.cmake)
  find_program(RENDO_DPKG_DEB_PROGRAM dpkg-deb)
  add_test(NAME install.packages
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DWORK_DIR=${CMAKE_BINARY_DIR}/test-packages
            -DCPACK=${CMAKE_CPACK_COMMAND} -DDPKG_DEB=${RENDO_DPKG_DEB_PROGRAM}
            -DSOURCE_NAME=${CPACK_SOURCE_PACKAGE_FILE_NAME}
            -P ${PROJECT_SOURCE_DIR}/tests/packages.cmake)
  find_program(RENDO_LINTIAN_PROGRAM lintian)
  add_test(NAME install.lintian
    COMMAND ${CMAKE_COMMAND} -DLINTIAN=${RENDO_LINTIAN_PROGRAM}
            -DWORK_DIR=${CMAKE_BINARY_DIR}/test-packages
            -P ${PROJECT_SOURCE_DIR}/tests/lintian.cmake)
  set_tests_properties(install.packages install.lintian
    PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
  set_tests_properties(install.tree install.packages
    PROPERTIES RESOURCE_LOCK install_rules)
  set_tests_properties(install.packages PROPERTIES FIXTURES_SETUP debian_package)
  set_tests_properties(install.lintian PROPERTIES FIXTURES_REQUIRED debian_package)
endif()
