# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which std::thread and std::mutex need).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake
# ONDARIS_WINDOWS_DEPS names the prefixes (a list) that hold the static wxWidgets, libpng
# and GoogleTest which scripts/build-windows.sh builds; it is searched before
# the MinGW sysroot and nothing of the build machine is ever found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ONDARIS_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ONDARIS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDARIS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDARIS_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ONDARIS_MINGW_TRIPLET}-gcc-ar-posix)
set(CMAKE_RANLIB ${ONDARIS_MINGW_TRIPLET}-gcc-ranlib-posix)
set(CMAKE_STRIP ${ONDARIS_MINGW_TRIPLET}-strip)

set(ONDARIS_WINDOWS_DEPS "" CACHE STRING "Prefixes of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONDARIS_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${ONDARIS_MINGW_TRIPLET})
if(ONDARIS_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ONDARIS_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes: the programs need only the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# No emulator is set: Wine is run only by scripts/windows/test-under-wine.sh,
# inside a private mount namespace where no real serial device can be reached.
