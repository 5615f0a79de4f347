# Installs the build into a fresh folder and packs it, then checks that every
# file is where it belongs: installed, and inside each package, which cpack
# must have written into the build's packages folder. The Debian package is
# unpacked with dpkg-deb, its control fields read and its program run.
# cmake -DBUILD=dir -DWORK=dir -DVERSION=x.y.z -DWINDOWS=ON|OFF -P check_install.cmake
file(REMOVE_RECURSE "${WORK}" "${BUILD}/packages")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
if(WINDOWS)
  set(expected tarvik.exe tarvik-cli.exe tarvik-open.exe README.txt LICENSE.txt)
  set(archives tarvik-${VERSION}-win32.zip)
else()
  set(expected bin/tarvik-cli share/man/man1/tarvik-cli.1.gz
               share/bash-completion/completions/tarvik-cli share/doc/tarvik-cli/copyright
               share/applications/tarvik-open.desktop)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(deb tarvik-cli_${VERSION}_${architecture}.deb)
  set(archives tarvik-${VERSION}-Linux.tar.gz ${deb})
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${WORK}/prefix/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(WINDOWS)
  # Texts for Notepad: CRLF line ends. Read as bytes ("0d 0a ..."), since a
  # text read drops the CRs.
  foreach(text README.txt LICENSE.txt)
    file(READ "${WORK}/prefix/${text}" bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    if(NOT bytes MATCHES "0d 0a " OR bytes MATCHES "(^|[^d] )0a ")
      message(FATAL_ERROR "${text} does not end its lines with CRLF")
    endif()
  endforeach()
  file(READ "${WORK}/prefix/README.txt" readme)
  if(NOT readme MATCHES "tarvik-open /register")
    message(FATAL_ERROR "README.txt does not say how to register tarvik-open.exe")
  endif()
endif()

# Run where the archives must not land, so that only the build's packages
# folder can hold them.
execute_process(COMMAND cpack --config "${BUILD}/CPackConfig.cmake" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
foreach(archive IN LISTS archives)
  set(path "${BUILD}/packages/${archive}")
  if(NOT EXISTS "${path}")
    file(GLOB made "${BUILD}/packages/*" "${WORK}/*")
    message(FATAL_ERROR "cpack made no ${path}; there are: ${made}")
  endif()
  if(archive MATCHES "[.]deb$")
    execute_process(COMMAND dpkg-deb -c "${path}" OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    set(root "./usr/")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${path}" OUTPUT_VARIABLE listing
                    COMMAND_ERROR_IS_FATAL ANY)
    set(root "/")
  endif()
  foreach(file IN LISTS expected)
    if(NOT listing MATCHES "${root}${file}\n")
      message(FATAL_ERROR "${archive} lacks ${file}:\n${listing}")
    endif()
  endforeach()
endforeach()

if(NOT WINDOWS)
  set(path "${BUILD}/packages/${deb}")
  foreach(field IN ITEMS "Package=tarvik-cli" "Version=${VERSION}" "Architecture=${architecture}")
    string(REPLACE "=" ";" field "${field}")
    list(GET field 0 name)
    list(GET field 1 value)
    execute_process(COMMAND dpkg-deb -f "${path}" ${name} OUTPUT_VARIABLE got
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT got STREQUAL value)
      message(FATAL_ERROR "${deb}: ${name} is '${got}', not '${value}'")
    endif()
  endforeach()
  set(unpacked "${WORK}/deb")
  execute_process(COMMAND dpkg-deb -x "${path}" "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${unpacked}/usr/bin/tarvik-cli" --to thunder http://a.b/c
                  OUTPUT_VARIABLE link COMMAND_ERROR_IS_FATAL ANY)
  if(NOT link STREQUAL "thunder://QUFodHRwOi8vYS5iL2NaWg==\n")
    message(FATAL_ERROR "the packaged tarvik-cli wrote '${link}'")
  endif()
  execute_process(COMMAND gzip -dc "${unpacked}/usr/share/man/man1/tarvik-cli.1.gz"
                  OUTPUT_VARIABLE man_page COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${unpacked}/usr/share/doc/tarvik-cli/copyright" copyright)
  file(READ "${unpacked}/usr/share/bash-completion/completions/tarvik-cli" completion)
  set(desktop_entry "${unpacked}/usr/share/applications/tarvik-open.desktop")
  execute_process(COMMAND desktop-file-validate "${desktop_entry}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "${deb}: tarvik-open.desktop is not a valid desktop entry:\n${output}")
  endif()
  file(READ "${desktop_entry}" entry)
  if(NOT entry MATCHES "\nExec=tarvik-cli --open %u\n" OR NOT entry MATCHES "\nNoDisplay=true\n")
    message(FATAL_ERROR "${deb}: tarvik-open.desktop is not the one built:\n${entry}")
  endif()
  if(NOT man_page MATCHES "(^|\n)[.]TH TARVIK-CLI 1"
     OR NOT copyright MATCHES "Copyright: 2026 The Tarvik authors\nLicense: Expat\n Permission"
     OR NOT completion MATCHES "complete -F _tarvik_cli tarvik-cli")
    message(FATAL_ERROR "${deb}: the man page, copyright or completion file is not what was built")
  endif()
endif()
message(STATUS "installed and packed: ${expected}")
