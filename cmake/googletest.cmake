# GoogleTest for the unit tests: the host's installed copy natively, or Debian's GoogleTest sources
# compiled by the cross compiler when building for Windows. Either way GTest::gtest_main results.
if(TARGET GTest::gtest_main)
    return()
endif()

if(CMAKE_CROSSCOMPILING)
    set(ROLLVEX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
        "GoogleTest sources, built for the target when cross-compiling")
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
