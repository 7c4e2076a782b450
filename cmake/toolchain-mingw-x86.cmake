# Cross build of the Windows DLL with Debian's MinGW-w64 compilers, POSIX thread model
# (dlib's headers need std::mutex, which the win32 model lacks in g++ 12).
set(CMAKE_SYSTEM_NAME Windows)
# Seen by the top-level CMakeLists.txt, which picks the numerics flags by processor.
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Libraries of the target only; programs (python3, wine) from the build machine; headers
# from the target first, then the build machine's, where Debian's header-only dlib lives.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
