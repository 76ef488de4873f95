# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix). The
# posix thread model is the one with std::thread. Everything is linked statically, so each .exe
# runs alone, with no runtime DLL beside it.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...   (scripts/build-windows.sh)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The 64-bit Windows ABI keeps the stack 16-byte aligned, and gcc does not realign it for the
# 32-byte AVX values it spills there, yet still spills them with aligned moves: a crash as soon as
# one lands off a 32-byte boundary. The assembler writes every such move as an unaligned one,
# which costs nothing on processors that have AVX.
set(CMAKE_CXX_FLAGS_INIT -Wa,-muse-unaligned-vector-move)
