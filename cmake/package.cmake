# `make package`: the two Debian packages of the installed layout under
# /usr, one per install component; their library dependencies are computed
# from what the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KAV_PLUGIN_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kav_pi developers <kav-pi@example.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME ${KAV_PLUGIN_PACKAGE})
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "Quorel raster chart plug-in for OpenCPN
The kav_pi plug-in lets the OpenCPN chart plotter open a vendor's raster
nautical charts (.BAP files), georeference them and draw them at any scale
in the day, dusk and night colour schemes. It comes with kavserverd, the
small header server it starts and talks to over a local pipe, with a chart
shop page for the plotter's options dialog and with its translations.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${KAV_TOOLS_PACKAGE})
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${KAV_PLUGIN_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "stand-in host and chart writer for the kav_pi chart plug-in
kavhost loads the kav_pi plug-in as the OpenCPN chart plotter does and
drives it from the command line or in a window: chart details, scans of
chart folders, renders into PNG pictures, position conversions and the
chart shop. bapmake writes .BAP chart files: it converts BSB .KAP charts,
writes generated test charts and the demo's chart set of a made-up harbour.")

# No ldconfig calls for the private plug-in (see the script).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/drop_ldconfig_scripts.cmake)
include(CPack)
