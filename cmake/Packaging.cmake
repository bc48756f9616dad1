# The man page and bash completion of the command, and the packages cpack
# makes of what `cmake --install` installs: a Debian package on Linux, a zip
# for Windows.

# The man page and the completion are made from the built command's --help, so
# they say what it says. Not for the Windows build, which has neither.
if(NOT WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_help_pages "${CMAKE_BINARY_DIR}/share")
  set(DEPLOYCORE_MAN_PAGE "${_help_pages}/man/man1/deploycore.1")
  set(DEPLOYCORE_COMPLETION "${_help_pages}/bash-completion/completions/deploycore")
  add_custom_command(
    OUTPUT "${DEPLOYCORE_MAN_PAGE}" "${DEPLOYCORE_COMPLETION}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_help_pages}/man/man1"
            "${_help_pages}/bash-completion/completions"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/help_pages.py"
            "$<TARGET_FILE:deploycore>" "${DEPLOYCORE_MAN_PAGE}" "${DEPLOYCORE_COMPLETION}"
    DEPENDS deploycore "${PROJECT_SOURCE_DIR}/cmake/help_pages.py"
    COMMENT "Writing the man page and bash completion of deploycore from its --help"
    VERBATIM)
  add_custom_target(deploycore_help_pages ALL
    DEPENDS "${DEPLOYCORE_MAN_PAGE}" "${DEPLOYCORE_COMPLETION}")
  install(FILES "${DEPLOYCORE_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${DEPLOYCORE_COMPLETION}"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions")
  if(DEPLOYCORE_TESTS)
    add_test(NAME help_pages
      COMMAND bash "${PROJECT_SOURCE_DIR}/tests/help_pages_test.sh" "$<TARGET_FILE:deploycore>"
              "${DEPLOYCORE_MAN_PAGE}" "${DEPLOYCORE_COMPLETION}")
    set_tests_properties(help_pages PROPERTIES TIMEOUT 120)
  endif()
endif()

set(CPACK_PACKAGE_NAME deploycore)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "publishes a built project into a clean folder by the rules of its deploy file")
set(CPACK_PACKAGE_CONTACT "deploycore developers <deploycore@example.org>")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # deploycore-0.1.0-win32.zip: bin/ (the DLL, deploycore.exe), include/, lib/
  # (the import library, the CMake package).
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # deploycore_0.1.0_amd64.deb, installing into /usr.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Below the summary, which cpack puts first.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "deploycore copies only what changed (by last-write time), merges .config files\n"
    "with their transform files and deletes what no longer belongs. This package\n"
    "holds the command, the library a development environment loads, its C header,\n"
    "its CMake package and pkg-config file.")
  # The libraries the command and the library link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # cpack adds the maintainer scripts that run ldconfig for the library in /usr/lib.
endif()
include(CPack)
