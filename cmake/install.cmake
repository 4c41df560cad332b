# The installed layout, as a Linux plotter looks for plug-ins: the plug-in
# in lib/opencpn/, its server in a folder of its own beside it, kavhost and
# bapmake in bin/. The catalogues are installed by po/. Paths stay relative
# to the prefix, so an installed tree can move.
install(TARGETS kav_pi LIBRARY DESTINATION lib/opencpn)
install(TARGETS kavserverd RUNTIME DESTINATION lib/opencpn/kav_pi)
install(TARGETS kavhost bapmake RUNTIME DESTINATION bin)
