# The distribution's build flags, as Debian builds a package (dpkg-buildflags
# with every hardening feature): stack protector, fortified functions,
# format checks, a read-only relocation table bound at start. The build type
# keeps its own optimisation and debug information, and the sanitizer and
# fuzzing builds their own flags.
option(KAV_DISTRIBUTION_FLAGS "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(KAV_DPKG_BUILDFLAGS dpkg-buildflags)
if(KAV_DISTRIBUTION_FLAGS AND KAV_DPKG_BUILDFLAGS AND NOT (KAV_SANITIZE OR KAV_TSAN OR KAV_FUZZ))
  function(kav_buildflags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${KAV_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-g$|^-O[0-9s]?$|^-ffile-prefix-map=")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  kav_buildflags(CPPFLAGS kav_cppflags)
  kav_buildflags(CXXFLAGS kav_cxxflags)
  kav_buildflags(LDFLAGS kav_ldflags)
  # Fortified functions need an optimised build; a debug build would only warn.
  foreach(flag IN LISTS kav_cppflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_compile_options(${kav_cxxflags})
  add_link_options(${kav_ldflags})
  set(KAV_HARDENED ON)
else()
  set(KAV_HARDENED OFF)
endif()
