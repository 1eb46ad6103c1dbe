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
    set(cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
    file(MAKE_DIRECTORY ${cli11_include})
    file(CREATE_LINK ${cli11_headers} ${cli11_include}/CLI SYMBOLIC)
    target_include_directories(rollvex_cli11 SYSTEM INTERFACE ${cli11_include})
endif()
