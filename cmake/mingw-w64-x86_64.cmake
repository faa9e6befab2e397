# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX threads variant, which std::thread needs).
# Used for the Qt build in the Windows cache and for the tool itself; see scripts/windows.sh and docs/windows.md.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARIFIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARIFIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARIFIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARIFIX_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and from the cross-built Qt named by TARIFIX_WINDOWS_QT (a
# cache variable, also handed to CMake's compile checks); programs (moc, rcc, uic, wine) come from the build machine.
set(TARIFIX_WINDOWS_QT "" CACHE PATH "Install prefix of Qt cross-built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARIFIX_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH /usr/${TARIFIX_MINGW_TRIPLE} ${TARIFIX_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine on the build machine.
find_program(TARIFIX_WINE NAMES wine wine64)
if(TARIFIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TARIFIX_WINE})
endif()
