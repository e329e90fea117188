# Copies the files named in LIST (one path a line, relative to FROM) into
# STAGE, as the packages hold them: the programs (PROGRAMS, a ;-list) without
# their symbols and debug information, which halves their size. Touches STAMP when done.
cmake_minimum_required(VERSION 3.25)

foreach(variable FROM LIST STAGE PROGRAMS STRIP STAMP)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "stage.cmake: -D${variable}=... is missing")
    endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(STRINGS ${LIST} files)
foreach(file IN LISTS files)
    get_filename_component(folder "${STAGE}/${file}" DIRECTORY)
    file(COPY "${FROM}/${file}" DESTINATION "${folder}")
    if(file IN_LIST PROGRAMS)
        execute_process(COMMAND ${STRIP} --strip-all "${STAGE}/${file}" RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "stage.cmake: ${STRIP} failed on ${file}")
        endif()
    endif()
endforeach()
file(TOUCH ${STAMP})
