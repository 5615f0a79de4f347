# What cmake --install puts in place and cpack packs into build/<preset>/packages.
# Natively: tarvik-cli with its man page, bash completion, copyright file and
# the desktop entry that lets it handle the links' schemes once the user
# registers it (tarvik-cli --register-handler; installing registers nothing),
# as a Debian package (tarvik-cli_<version>_<arch>.deb) and a tarball. For
# Windows: tarvik.exe, tarvik-cli.exe and tarvik-open.exe side by side with a README and the
# licence (CRLF text, for Notepad), as a ZIP.
include(GNUInstallDirs)

if(WIN32)
  configure_file(docs/README-windows.txt README.txt @ONLY NEWLINE_STYLE WIN32)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
  install(TARGETS tarvik tarvik-cli tarvik-open RUNTIME DESTINATION .)
  install(FILES "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt" DESTINATION .)
else()
  install(TARGETS tarvik-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Man pages are installed compressed, as Debian's policy asks.
  find_program(TARVIK_GZIP gzip REQUIRED)
  set(man_page "${PROJECT_BINARY_DIR}/tarvik-cli.1")
  add_custom_command(
    OUTPUT "${man_page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/cli/tarvik-cli.1" "${man_page}"
    COMMAND "${TARVIK_GZIP}" -9nf "${man_page}"
    DEPENDS cli/tarvik-cli.1
    COMMENT "Compressing the man page")
  add_custom_target(tarvik-cli-man-page ALL DEPENDS "${man_page}.gz")
  install(FILES "${man_page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  install(FILES cli/tarvik-open.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  install(FILES cli/tarvik-cli.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarvik-cli)

  # The licence in Debian's machine-readable copyright format.
  file(READ LICENSE licence)
  string(REGEX REPLACE "^.*\n\nPermission" "Permission" licence "${licence}")
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence " ${licence}")
  file(WRITE "${PROJECT_BINARY_DIR}/copyright"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: tarvik\n\n"
       "Files: *\nCopyright: 2026 The Tarvik authors\nLicense: Expat\n${licence}\n")
  install(FILES "${PROJECT_BINARY_DIR}/copyright"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvik-cli)
endif()

set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "The Tarvik authors")
set(CPACK_PACKAGE_CONTACT "The Tarvik authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert download addresses and Thunder, FlashGet, QQ Whirlwind and RayFile links")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME tarvik-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "tarvik-cli converts download addresses between their plain form (an http or
ftp URL) and the links of Thunder (thunder://), FlashGet (flashget://), QQ
Whirlwind (qqdl://) and RayFile (fs2you://), for scripts and batches: each
argument or line of standard input gives one line of output.")
endif()
include(CPack)
