# The version resource of the Windows programs: product name, file and product
# version from the project's version, a description in both languages, the
# publisher and the copyright. The installer shows the same publisher and
# version (packaging/windows).
#
#   tarvik_add_version_resource(<target> DESCRIPTION_EN <text> DESCRIPTION_CN <text>)
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ApplicationId.cmake)

set(TARVIK_PUBLISHER "The TARVIK Mouse authors")
set(TARVIK_COPYRIGHT "Copyright © 2026 ${TARVIK_PUBLISHER}")
set(TARVIK_VERSION_RC ${PROJECT_SOURCE_DIR}/src/app/win32/resources/version.rc.in)

function(tarvik_add_version_resource target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION_EN;DESCRIPTION_CN" "")
    if(NOT arg_DESCRIPTION_EN OR NOT arg_DESCRIPTION_CN)
        message(FATAL_ERROR "tarvik_add_version_resource(${target}): a description in both languages")
    endif()
    # FILEVERSION takes four numbers; the project's version has three.
    set(TARVIK_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(TARVIK_DESCRIPTION_EN "${arg_DESCRIPTION_EN}")
    set(TARVIK_DESCRIPTION_CN "${arg_DESCRIPTION_CN}")
    set(TARVIK_PROGRAM_NAME ${target})
    set(TARVIK_PROGRAM_FILE ${target}${CMAKE_EXECUTABLE_SUFFIX})
    set(rc ${CMAKE_BINARY_DIR}/program-version/${target}.rc)
    configure_file(${TARVIK_VERSION_RC} ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
