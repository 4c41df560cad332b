# The installed layout, as a Linux plotter looks for plug-ins: the plug-in
# in lib/opencpn/, its server in a folder of its own beside it, kavhost and
# bapmake in bin/. The catalogues are installed by po/. Paths stay relative
# to the prefix, so an installed tree can move.
# Two components, the two packages a distribution would make: "plugin" (the
# plug-in, its server and translations) and "tools" (kavhost and bapmake
# with their manual pages), each with its copyright and changelog.
# A stripped install (make install, the packages) strips as Debian does,
# through a wrapper around the toolchain's strip.
if(NOT KAV_STRIP)
  set(KAV_STRIP ${CMAKE_STRIP} CACHE FILEPATH "The strip program that kav-strip runs")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/strip.in ${CMAKE_BINARY_DIR}/kav-strip @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)
set(CMAKE_STRIP ${CMAKE_BINARY_DIR}/kav-strip CACHE FILEPATH "Strip as Debian strips" FORCE)
install(TARGETS kav_pi LIBRARY DESTINATION lib/opencpn COMPONENT plugin)
install(TARGETS kavserverd RUNTIME DESTINATION lib/opencpn/kav_pi COMPONENT plugin)
install(TARGETS kavhost bapmake RUNTIME DESTINATION bin COMPONENT tools)

set(KAV_PLUGIN_PACKAGE kav-pi)
set(KAV_TOOLS_PACKAGE kav-pi-tools)

# The manual pages, written as pages (man/); the programs' --help agrees with
# them (a test checks every option). Their date is the release's, from the
# Debian changelog, so that a build is reproducible.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in kav_release_line REGEX "^ -- ")
string(REGEX REPLACE ".*, ([0-9]+ [A-Z][a-z]+ [0-9]+) .*" "\\1" KAV_MAN_DATE "${kav_release_line}")
set(kav_man_dir ${CMAKE_BINARY_DIR}/man)
set(kav_man_pages)
foreach(program kavhost bapmake)
  configure_file(${CMAKE_SOURCE_DIR}/man/${program}.1.in ${kav_man_dir}/${program}.1 @ONLY)
  set(page ${kav_man_dir}/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND gzip -9nc ${kav_man_dir}/${program}.1 > ${page}
    DEPENDS ${kav_man_dir}/${program}.1
    COMMENT "Compressing the manual page of ${program}")
  list(APPEND kav_man_pages ${page})
endforeach()
add_custom_target(kav_man_pages ALL DEPENDS ${kav_man_pages})
install(FILES ${kav_man_pages} DESTINATION share/man/man1 COMPONENT tools)
# Lintian's word list takes the longitude's "lon" for a misspelt "long".
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/kav-pi-tools.lintian-overrides
        DESTINATION share/lintian/overrides RENAME ${KAV_TOOLS_PACKAGE} COMPONENT tools)

# The Debian changelog, compressed as the policy asks (no name or time in
# the gzip header, so the package is reproducible).
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(kav_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${kav_changelog}
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/debian/changelog > ${kav_changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(kav_changelog ALL DEPENDS ${kav_changelog})
foreach(component plugin tools)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${kav_changelog}
          DESTINATION share/doc/${KAV_${upper}_PACKAGE} COMPONENT ${component})
endforeach()
