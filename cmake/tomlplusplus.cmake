# rollvex_toml: toml++ for the car file's reader, from Debian's libtomlplusplus-dev.
#
# Wherever its headers are found (every build but MSVC's), toml++ is compiled into the reader
# from them (header-only mode): a cross build for Windows has no such library, the fuzz build
# wants the parser compiled with its coverage and sanitizers, and a program that loads no
# libtomlplusplus starts sooner (the trace tool then needs no shared C++ library at all). MSVC,
# or a host whose headers lie elsewhere, links any package that provides
# tomlplusplus::tomlplusplus.
if(TARGET rollvex_toml)
    return()
endif()
add_library(rollvex_toml INTERFACE)
if(NOT MSVC)
    # The host's headers, also for the cross build (toml++ is the same on every target).
    # The web toolchain searches only its own sysroot's prefixes, so Debian's folder is named.
    find_path(ROLLVEX_TOML_HEADERS toml.h PATH_SUFFIXES toml++ PATHS /usr/include
        NO_CMAKE_FIND_ROOT_PATH
        DOC "toml++ headers, compiled into the car file's reader (Debian package libtomlplusplus-dev)")
endif()
if(ROLLVEX_TOML_HEADERS)
    # The headers alone, through a folder of their own.
    include(${CMAKE_CURRENT_LIST_DIR}/header_folder.cmake)
    rollvex_header_folder(rollvex_toml ${ROLLVEX_TOML_HEADERS} toml-include toml++)
    target_compile_definitions(rollvex_toml INTERFACE TOML_HEADER_ONLY=1
        TOML_ENABLE_WINDOWS_COMPAT=0)
    # Debug and fuzz builds keep assertions on, and toml++ 3.3 asserts a precondition that its
    # parser then handles as a syntax error (a table header such as [/car]); compiled in, its
    # assertions are off in every build, as in the release builds and the shared library. The
    # sanitizers still check the parser's memory.
    target_compile_definitions(rollvex_toml INTERFACE ROLLVEX_TOML_NO_ASSERT=1)
elseif(CMAKE_CROSSCOMPILING OR ROLLVEX_FUZZ)
    message(FATAL_ERROR "No toml++ headers found (Debian package libtomlplusplus-dev)")
else()
    find_package(tomlplusplus REQUIRED)
    target_link_libraries(rollvex_toml INTERFACE tomlplusplus::tomlplusplus)
endif()
