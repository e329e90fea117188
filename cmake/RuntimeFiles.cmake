# Copies the shipped settings, factory macros and skin beside the programs of
# the build tree. A user copy that differs is refreshed only when the shipped
# file changes.
set(_runtime_files
    data/config.ini
    skins/INI_EN/defMacro.dat
    skins/INI_CN/defMacro.dat)
# The skin: its images and the layout files of both languages.
file(GLOB _skin_files RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/skins/*.jpg
    ${PROJECT_SOURCE_DIR}/skins/INI_EN/*.ini
    ${PROJECT_SOURCE_DIR}/skins/INI_CN/*.ini)
list(APPEND _runtime_files ${_skin_files})
set(_outputs)
# The same files relative to the programs' folder, for the packages: all of
# them, and those a portable copy changes (the user's settings and macros).
set(TARVIK_RUNTIME_FILES)
set(TARVIK_RUNTIME_USER_FILES)
foreach(file IN LISTS _runtime_files)
    if(file MATCHES "^data/(.*)$")
        set(name ${CMAKE_MATCH_1})
        list(APPEND TARVIK_RUNTIME_USER_FILES ${name})
    else()
        set(name ${file})
    endif()
    set(dest ${TARVIK_RUNTIME_DIR}/${name})
    add_custom_command(OUTPUT ${dest}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${dest}
        DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
    list(APPEND _outputs ${dest})
    list(APPEND TARVIK_RUNTIME_FILES ${name})
endforeach()
# The user's macro files start as copies of the factory ones.
foreach(lang EN CN)
    set(dest ${TARVIK_RUNTIME_DIR}/Macro_${lang}.dat)
    add_custom_command(OUTPUT ${dest}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/skins/INI_${lang}/defMacro.dat ${dest}
        DEPENDS ${PROJECT_SOURCE_DIR}/skins/INI_${lang}/defMacro.dat VERBATIM)
    list(APPEND _outputs ${dest})
    list(APPEND TARVIK_RUNTIME_FILES Macro_${lang}.dat)
    list(APPEND TARVIK_RUNTIME_USER_FILES Macro_${lang}.dat)
endforeach()
add_custom_target(runtime_files ALL DEPENDS ${_outputs})
