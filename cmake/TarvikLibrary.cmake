# Libraries of src/ and what each one shows the code above it.
#
# A library's public include folder is a staging folder of its own in the build
# tree, ${CMAKE_BINARY_DIR}/include/<name>, holding symbolic links to its own
# headers under their usual paths:
#
#   build/<preset>/include/tarvik_core/core -> src/core
#
# So every source keeps writing #include "core/text.h", but a header is found
# only when its library is linked: a layer that includes what it does not link
# (storage including an engine header, device including a platform backend)
# fails to compile. Dependencies come only through target_link_libraries.
#
#   tarvik_library(<name>
#       FOLDER <folder under src>     the folder of the library's headers
#       [HEADERS <file>...]           only these headers of the folder (paths
#                                     relative to it); by default all of it
#       [SOURCES <file>...]           none: a header-only (INTERFACE) library
#       [DEPENDS <target>...]         what the library's headers need (PUBLIC)
#       [PRIVATE_DEPENDS <target>...] what only its sources need)
#
# A new layer is one call, for example in src/shell/CMakeLists.txt:
#
#   tarvik_library(tarvik_shell FOLDER shell SOURCES shell.cpp
#       DEPENDS tarvik_engine tarvik_platform_interfaces)
#
# tarvik_library_headers(<name> FOLDER <folder> [HEADERS <file>...]) shows one
# more folder (or some of its headers) as part of an existing library.

include_guard(GLOBAL)

set(TARVIK_INCLUDE_STAGING_DIR ${CMAKE_BINARY_DIR}/include)

function(tarvik_library_headers name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "HEADERS")
    if(NOT arg_FOLDER)
        message(FATAL_ERROR "tarvik_library_headers(${name}): FOLDER is required")
    endif()
    set(source ${PROJECT_SOURCE_DIR}/src/${arg_FOLDER})
    set(stage ${TARVIK_INCLUDE_STAGING_DIR}/${name})
    if(NOT IS_DIRECTORY ${source})
        message(FATAL_ERROR "tarvik_library_headers(${name}): no folder src/${arg_FOLDER}")
    endif()
    # A library's links are made afresh by each configure run, so a header
    # dropped from a list, or a folder moved, is no longer visible. The staging
    # folder holds nothing but links, and REMOVE_RECURSE removes a link, not
    # what it points to.
    get_property(staged GLOBAL PROPERTY TARVIK_STAGED_LIBRARIES)
    if(NOT name IN_LIST staged)
        file(REMOVE_RECURSE ${stage})
        set_property(GLOBAL APPEND PROPERTY TARVIK_STAGED_LIBRARIES ${name})
    endif()
    if(arg_HEADERS)
        set(links)
        foreach(header IN LISTS arg_HEADERS)
            if(NOT EXISTS ${source}/${header})
                message(FATAL_ERROR "tarvik_library_headers(${name}): no header src/${arg_FOLDER}/${header}")
            endif()
            list(APPEND links ${header})
        endforeach()
    else()
        # The whole folder as one link: headers added later are seen at once.
        set(links .)
    endif()
    foreach(link IN LISTS links)
        cmake_path(APPEND stage ${arg_FOLDER} ${link} OUTPUT_VARIABLE path)
        cmake_path(APPEND source ${link} OUTPUT_VARIABLE target)
        # Normalised and without a trailing separator, so that a folder's link
        # is made in its parent folder.
        foreach(var path target)
            cmake_path(NORMAL_PATH ${var})
            string(REGEX REPLACE "/$" "" ${var} "${${var}}")
        endforeach()
        cmake_path(GET path PARENT_PATH parent)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${target} ${path} SYMBOLIC)
    endforeach()

    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${stage}>)
    else()
        target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${stage}>)
    endif()
endfunction()

function(tarvik_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "HEADERS;SOURCES;DEPENDS;PRIVATE_DEPENDS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tarvik_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(arg_SOURCES)
        add_library(${name} STATIC ${arg_SOURCES})
        target_link_libraries(${name} PUBLIC ${arg_DEPENDS} PRIVATE ${arg_PRIVATE_DEPENDS})
    else()
        if(arg_PRIVATE_DEPENDS)
            message(FATAL_ERROR "tarvik_library(${name}): a header-only library has no PRIVATE_DEPENDS")
        endif()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${arg_DEPENDS})
    endif()
    tarvik_library_headers(${name} FOLDER ${arg_FOLDER} HEADERS ${arg_HEADERS})
endfunction()
