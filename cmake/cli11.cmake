# rollvex_cli11: Debian's CLI11 (libcli11-dev, header-only) for the trace tool's options.
#
# The host build takes the package's CMake config. The cross build for Windows finds no host
# package, so it reads the same headers through a folder of their own: the cross compiler must
# not see the host's /usr/include.
if(TARGET rollvex_cli11)
    return()
endif()
add_library(rollvex_cli11 INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
    find_package(CLI11 CONFIG QUIET)
endif()
if(TARGET CLI11::CLI11)
    target_link_libraries(rollvex_cli11 INTERFACE CLI11::CLI11)
else()
    set(cli11_headers /usr/include/CLI)
    if(NOT EXISTS ${cli11_headers}/CLI.hpp)
        message(FATAL_ERROR "CLI11 headers not found in ${cli11_headers} (libcli11-dev)")
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/header_folder.cmake)
    rollvex_header_folder(rollvex_cli11 ${cli11_headers} cli11-include CLI)
endif()
