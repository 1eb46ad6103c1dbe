# GoogleTest for the unit tests: the host's installed copy natively, or GoogleTest's sources
# compiled with the project (Debian's, when cross-compiling for Windows; any, when
# ROLLVEX_GTEST_SOURCE_DIR is given, as with MSVC and its static runtime). Either way
# GTest::gtest_main results.
# Registers a GoogleTest program with CTest, each test bounded by timeout seconds. Natively
# every test case is a CTest test of its own; cross-built, the program runs whole through the
# emulator: one Wine start per program instead of one per case (and per discovery), which is
# faster and leaves far fewer starts to go wrong on a loaded machine. A failing case is still
# named in the program's output.
function(rollvex_add_gtest target timeout)
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES TIMEOUT ${timeout})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${timeout})
    endif()
endfunction()

if(TARGET GTest::gtest_main)
    return()
endif()

if(CMAKE_CROSSCOMPILING AND NOT ROLLVEX_GTEST_SOURCE_DIR)
    set(ROLLVEX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
        "GoogleTest sources, built with the project")
endif()

if(ROLLVEX_GTEST_SOURCE_DIR)
    if(NOT EXISTS ${ROLLVEX_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources at ${ROLLVEX_GTEST_SOURCE_DIR} "
                            "(Debian package googletest)")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ROLLVEX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)
