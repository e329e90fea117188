# Regenerates the layout files with the skin builder and compares them byte
# for byte with the shipped ones: images and layouts come from one description.
execute_process(COMMAND ${BUILDER} --layouts ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "skin-builder --layouts failed")
endif()
foreach(file
        INI_EN/skin_main_en.ini INI_EN/skin_color_en.ini INI_EN/skin_advance_en.ini
        INI_EN/LBWarning_en.ini INI_CN/skin_main.ini INI_CN/skin_color.ini
        INI_CN/skin_advance.ini INI_CN/LBWarning.ini)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/${file} ${OUT}/${file}
                    RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${file} differs from what the skin builder writes; "
                            "run skin-builder --skin skins")
    endif()
endforeach()
