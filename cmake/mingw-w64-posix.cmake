# Cross build for 64-bit Windows with MinGW-w64, posix thread model.
#
# The compilers are called by their -posix names: the plain names may point at
# the win32 thread model, where std::thread and std::mutex do not compile.
# Programs built here run on Linux through Wine, in a Wine prefix of their own
# inside the build folder (see cmake/WinePrefix.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW-w64 tree only; programs that run
# during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and test discovery run the .exe files through Wine: quiet, in the
# build folder's own prefix, and without the Mono and Gecko install prompts.
# The prefix is created by the build (cmake/WinePrefix.cmake).
set(TARVIK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(TARVIK_WINE_ENV
    WINEPREFIX=${TARVIK_WINEPREFIX}
    WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${TARVIK_WINE_ENV} wine)
