# The installed layout, as a Linux plotter looks for plug-ins: the plug-in
# in lib/opencpn/, its server in a folder of its own beside it, kavhost and
# bapmake in bin/. The catalogues are installed by po/. Paths stay relative
# to the prefix, so an installed tree can move.
# Two components, the two packages a distribution would make: "plugin" (the
# plug-in, its server and translations) and "tools" (kavhost and bapmake
# with their manual pages), each with its copyright and changelog.
install(TARGETS kav_pi LIBRARY DESTINATION lib/opencpn COMPONENT plugin)
install(TARGETS kavserverd RUNTIME DESTINATION lib/opencpn/kav_pi COMPONENT plugin)
install(TARGETS kavhost bapmake RUNTIME DESTINATION bin COMPONENT tools)

set(KAV_PLUGIN_PACKAGE kav-pi)
set(KAV_TOOLS_PACKAGE kav-pi-tools)

# Manual pages made from the programs' own --help and --version, so that
# they never say other than the programs do.
find_program(KAV_HELP2MAN help2man REQUIRED)
set(kav_man_dir ${CMAKE_BINARY_DIR}/man)
set(kav_man_pages)
# kavhost's page also holds each command's own --help.
set(kav_commands ${kav_man_dir}/kavhost-commands.h2m)
add_custom_command(OUTPUT ${kav_commands}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kav_man_dir}
  COMMAND ${CMAKE_COMMAND} -DKAVHOST=$<TARGET_FILE:kavhost> -DOUT=${kav_commands}
          -P ${CMAKE_CURRENT_LIST_DIR}/debian/kavhost_commands.cmake
  DEPENDS kavhost ${CMAKE_CURRENT_LIST_DIR}/debian/kavhost_commands.cmake
  COMMENT "Collecting the help of kavhost's commands"
  VERBATIM)
foreach(program kavhost bapmake)
  if(program STREQUAL kavhost)
    set(summary "stand-in chart plotter host for the kav_pi plug-in")
    set(include --include=${kav_commands})
    set(included ${kav_commands})
  else()
    set(summary "write and convert .BAP raster chart files")
    set(include)
    set(included)
  endif()
  set(page ${kav_man_dir}/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kav_man_dir}
    COMMAND ${KAV_HELP2MAN} --no-info --section=1 --name=${summary} ${include}
            --output=${kav_man_dir}/${program}.1 $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${kav_man_dir}/${program}.1
    DEPENDS ${program} ${included}
    COMMENT "Making the manual page of ${program}"
    VERBATIM)
  list(APPEND kav_man_pages ${page})
endforeach()
add_custom_target(kav_man_pages ALL DEPENDS ${kav_man_pages})
install(FILES ${kav_man_pages} DESTINATION share/man/man1 COMPONENT tools)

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
