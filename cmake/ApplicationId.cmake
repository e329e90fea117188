# The names of src/core/application_id.h as CMake variables, for the files
# that name the program outside the code (installers, desktop entries):
#
#   TARVIK_APPLICATION_ID        kApplicationId
#   TARVIK_UNIX_FOLDER_NAME      kUnixFolderName
#   TARVIK_WINDOWS_FOLDER_NAME   kWindowsFolderName
#   TARVIK_INSTALLED_MARKER_NAME kInstalledMarkerName
include_guard(GLOBAL)

set(_tarvik_id_header ${PROJECT_SOURCE_DIR}/src/core/application_id.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_tarvik_id_header})
file(STRINGS ${_tarvik_id_header} _tarvik_id_lines REGEX "std::string_view k[A-Za-z]+ = \"")

foreach(pair IN ITEMS kApplicationId:APPLICATION_ID kUnixFolderName:UNIX_FOLDER_NAME
        kWindowsFolderName:WINDOWS_FOLDER_NAME kInstalledMarkerName:INSTALLED_MARKER_NAME)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 _name)
    list(GET pair 1 _variable)
    unset(_value)
    foreach(line IN LISTS _tarvik_id_lines)
        if(line MATCHES "std::string_view ${_name} = \"([^\"]+)\";")
            set(_value ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(NOT DEFINED _value)
        message(FATAL_ERROR "${_tarvik_id_header}: no value for ${_name}")
    endif()
    set(TARVIK_${_variable} ${_value})
endforeach()
