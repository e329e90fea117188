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
# Windows versions have four numbers; the project's missing ones are 0.
set(TARVIK_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
        list(APPEND TARVIK_VERSION_NUMBERS 0)
    else()
        list(APPEND TARVIK_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
    endif()
endforeach()
list(JOIN TARVIK_VERSION_NUMBERS "." TARVIK_VERSION_QUAD)

function(tarvik_add_version_resource target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION_EN;DESCRIPTION_CN" "")
    if(NOT arg_DESCRIPTION_EN OR NOT arg_DESCRIPTION_CN)
        message(FATAL_ERROR "tarvik_add_version_resource(${target}): a description in both languages")
    endif()
    list(JOIN TARVIK_VERSION_NUMBERS "," TARVIK_VERSION_COMMAS)
    set(TARVIK_DESCRIPTION_EN "${arg_DESCRIPTION_EN}")
    set(TARVIK_DESCRIPTION_CN "${arg_DESCRIPTION_CN}")
    set(TARVIK_PROGRAM_NAME ${target})
    set(TARVIK_PROGRAM_FILE ${target}${CMAKE_EXECUTABLE_SUFFIX})
    set(rc ${CMAKE_BINARY_DIR}/program-version/${target}.rc)
    configure_file(${TARVIK_VERSION_RC} ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
