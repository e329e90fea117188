# The Wine prefix that tests and programs of the cross build run in, created
# once by the build (about 12 s) and again only when it is removed or its
# set-up script changes. TARVIK_WINE_ENV comes from the toolchain file.
set(_ready ${TARVIK_WINEPREFIX}/.tarvik-ready)
add_custom_command(OUTPUT ${_ready}
    COMMAND env ${TARVIK_WINE_ENV} sh ${PROJECT_SOURCE_DIR}/cmake/init-wine-prefix.sh
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/init-wine-prefix.sh
    COMMENT "Setting up the Wine prefix ${TARVIK_WINEPREFIX}"
    VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${_ready})
