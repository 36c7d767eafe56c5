# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread and std::mutex need). The libraries built by scripts/windows-deps are found
# through KORVESSA_WINDOWS_PREFIXES, a list of install prefixes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries come from the cross compiler's own folder and the listed prefixes,
# never from the build machine's /usr.
set(KORVESSA_WINDOWS_PREFIXES "" CACHE STRING "Install prefixes of the cross-built libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${KORVESSA_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The cache variable must reach try_compile projects as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVESSA_WINDOWS_PREFIXES)

# One executable with no DLLs beside it: the C and C++ runtimes and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
