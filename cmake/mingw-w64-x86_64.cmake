# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix thread model), the C and C++
# runtimes linked into every program and DLL so that nothing of mingw has to ship beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PERUTON_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PERUTON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PERUTON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PERUTON_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PERUTON_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes libgcc, libstdc++ and winpthread from their archives; the Windows DLLs still come
# through their import libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
