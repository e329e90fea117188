# GoogleTest: the system package on Linux; built from Debian's source package
# (/usr/src/googletest) when cross-compiling, since no MinGW build is packaged.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # googletest 1.11 and later define the GTest:: names themselves.
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest_main ALIAS gtest_main)
        add_library(GTest::gmock ALIAS gmock)
    endif()
else()
    find_package(GTest REQUIRED)
endif()

# Test executables run from the runtime folder, beside the shipped files;
# under a cross build they run through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
function(tarvik_add_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        # Under Wine the first start of a test program also starts Wine's
        # services, which can take several seconds on a busy machine.
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "TARVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                   FIXTURES_REQUIRED emulator)
endfunction()
