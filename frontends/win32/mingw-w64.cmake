# Cross-building the Windows program on Linux with Debian's mingw-w64 (64-bit Windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLIX_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VORLIX_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${VORLIX_MINGW_PREFIX}-windres)

# scripts/build-windows cross-builds the router's libraries into a folder of its own, searched too.
set(CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW_PREFIX} ${VORLIX_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
