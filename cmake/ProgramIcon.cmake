# The programs' icon on Windows: drawn at build time into an .ico file
# (src/app/win32/resources/make-icon.py) and compiled into each exe by windres
# as icon resource 159 (kProgramIconResource, src/app/win32/program_identity.h).
#
#   tarvik_add_program_icon(<target>)   the icon resource in <target>
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TARVIK_PROGRAM_ICON ${CMAKE_BINARY_DIR}/program-icon/program.ico)
set(TARVIK_PROGRAM_ICON_RC ${CMAKE_BINARY_DIR}/program-icon/program.rc)
set(TARVIK_MAKE_ICON ${PROJECT_SOURCE_DIR}/src/app/win32/resources/make-icon.py)

add_custom_command(OUTPUT ${TARVIK_PROGRAM_ICON}
    COMMAND ${Python3_EXECUTABLE} ${TARVIK_MAKE_ICON} ${TARVIK_PROGRAM_ICON}
    DEPENDS ${TARVIK_MAKE_ICON}
    COMMENT "Drawing the program icon" VERBATIM)
add_custom_target(program_icon DEPENDS ${TARVIK_PROGRAM_ICON})
file(CONFIGURE OUTPUT ${TARVIK_PROGRAM_ICON_RC}
    CONTENT "159 ICON \"${TARVIK_PROGRAM_ICON}\"\n")

function(tarvik_add_program_icon target)
    target_sources(${target} PRIVATE ${TARVIK_PROGRAM_ICON_RC})
    # windres reads the .ico while compiling the .rc: it is made first.
    set_source_files_properties(${TARVIK_PROGRAM_ICON_RC} TARGET_DIRECTORY ${target}
        PROPERTIES OBJECT_DEPENDS ${TARVIK_PROGRAM_ICON})
    add_dependencies(${target} program_icon)
endfunction()
