# Installs the build into a fresh folder and packs it, then checks that the
# programs (and, off Windows, the man page) are where they belong.
# cmake -DBUILD=dir -DWORK=dir -DWINDOWS=ON|OFF -P check_install.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
if(WINDOWS)
  set(expected tarvik.exe tarvik-cli.exe)
else()
  set(expected bin/tarvik-cli share/man/man1/tarvik-cli.1)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${WORK}/prefix/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND cpack --config "${BUILD}/CPackConfig.cmake" -B "${WORK}/package"
                RESULT_VARIABLE status OUTPUT_QUIET)
file(GLOB archives "${WORK}/package/tarvik-*")
if(NOT status EQUAL 0 OR NOT archives)
  message(FATAL_ERROR "cpack made no archive")
endif()
list(GET archives 0 archive)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${archive}" OUTPUT_VARIABLE listing)
foreach(file IN LISTS expected)
  if(NOT listing MATCHES "/${file}\n")
    message(FATAL_ERROR "${archive} lacks ${file}:\n${listing}")
  endif()
endforeach()
message(STATUS "installed and packed: ${expected}")
