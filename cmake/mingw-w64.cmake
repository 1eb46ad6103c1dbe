# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 and runs the test programs under Wine.
#
# The POSIX thread model of the compiler is used: with the Win32 model, GCC 12's libstdc++ has no
# std::mutex or std::condition_variable, which GoogleTest needs. -static links libstdc++, libgcc
# and winpthread into the executable, so it imports only the DLLs that Windows itself ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Libraries and headers only from the target's tree; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Address-space randomisation with 64-bit addresses and no-execute data. Debian 12's binutils
# (2.40) already set all three by default; naming them keeps the header right with older ones.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--dynamicbase,--high-entropy-va,--nxcompat")

# CTest starts every Windows test program through Wine, in a prefix of the build folder that the
# wrapper creates on first use.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run")
