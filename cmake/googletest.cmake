# GoogleTest for the unit tests: the host's installed copy natively, or GoogleTest's sources
# compiled with the project (Debian's, when cross-compiling for Windows; any, when
# ROLLVEX_GTEST_SOURCE_DIR is given, as with MSVC and its static runtime). Either way
# GTest::gtest_main results.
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
