# rollvex_toml: Debian's toml++ (libtomlplusplus-dev) for the car file's reader.
#
# The host build links the packaged shared library. The cross build for Windows has no such
# library, and the fuzz build wants the parser compiled with its coverage and sanitizers, so
# both compile toml++ into the reader from the same package's headers (header-only mode).
if(TARGET rollvex_toml)
    return()
endif()
add_library(rollvex_toml INTERFACE)
if(WIN32 OR ROLLVEX_FUZZ)
    # The headers alone, through a folder of their own: the cross compiler must not see the
    # host's /usr/include.
    set(toml_headers /usr/include/toml++)
    if(NOT EXISTS ${toml_headers}/toml.h)
        message(FATAL_ERROR "toml++ headers not found in ${toml_headers} (libtomlplusplus-dev)")
    endif()
    set(toml_include ${CMAKE_BINARY_DIR}/toml-include)
    file(MAKE_DIRECTORY ${toml_include})
    file(CREATE_LINK ${toml_headers} ${toml_include}/toml++ SYMBOLIC)
    target_include_directories(rollvex_toml SYSTEM INTERFACE ${toml_include})
    target_compile_definitions(rollvex_toml INTERFACE TOML_HEADER_ONLY=1
        TOML_ENABLE_WINDOWS_COMPAT=0)
    if(ROLLVEX_FUZZ)
        # The fuzz build keeps assertions on, and toml++ 3.3 asserts a precondition that its
        # parser then handles as a syntax error (a table header such as [/car]); release
        # builds compile the assertions out. The sanitizers still check the parser's memory.
        target_compile_definitions(rollvex_toml INTERFACE ROLLVEX_TOML_NO_ASSERT=1)
    endif()
else()
    find_package(tomlplusplus REQUIRED)
    target_link_libraries(rollvex_toml INTERFACE tomlplusplus::tomlplusplus)
endif()
