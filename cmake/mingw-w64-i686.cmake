# Cross build for 32-bit Windows with mingw-w64. The -posix compilers give
# std::thread and std::mutex, which GoogleTest needs. Everything links
# statically, so that each program is one file that imports only system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# SSE2 as the baseline, as every Windows since 8 requires of its processor
# (Pentium 4, Athlon 64 and later): the compiler's i686 default is a Pentium
# Pro, without the vector registers that the scalar codec's classification
# and the reading layer's scans are written for. Wider instruction sets are
# chosen at run time. On this target GCC realigns the stack where SSE code
# needs it, as callbacks from Windows may enter with four-byte alignment.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Tests and other built programs run under Wine, in a prefix of the build's own.
if(NOT CMAKE_HOST_WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wineprefix")
endif()
