# Cross-building the Windows programs on Debian with mingw-w64 (package
# g++-mingw-w64-x86-64-posix). The posix thread model gives std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# wxWidgets for Windows (scripts/build-wx-windows.sh) lies outside the cross root; with its
# prefix given, headers and libraries are also looked for where they are named.
if(ZELVO_WX_MSW_PREFIX)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
  set(wxWidgets_CONFIG_EXECUTABLE ${ZELVO_WX_MSW_PREFIX}/bin/wx-config)
endif()

# The programs start on a Windows machine with nothing else installed: no runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and programs run under Wine on this machine.
find_program(ZELVO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ZELVO_WINE NAMES wine64 wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVO_WINE})
