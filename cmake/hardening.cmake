# Release builds take Debian's hardening flags where dpkg-buildflags is there to name them:
# _FORTIFY_SOURCE, the stack protector, format-string checks, and a read-only relocation table bound
# at start-up (relro, bind-now). The flags are those that hardening=+all adds over hardening=-all,
# so the build keeps its own optimisation and debug settings. Sanitizer and fuzzing builds check
# memory their own way and are left as they are.
option(QUARREND_HARDENING "Build Release configurations with the distribution's hardening flags" ON)

# The words of `dpkg-buildflags --get <kind>` with hardening=+all that hardening=-all lacks.
function(quarrend_hardening_flags kind out)
  foreach(setting +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
              ${QUARREND_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
  endforeach()
  list(REMOVE_ITEM flags_+all ${flags_-all})
  set(${out} ${flags_+all} PARENT_SCOPE)
endfunction()

# Whether this build's programs carry the flags, for the package test.
set(QUARREND_HARDENED OFF CACHE INTERNAL "")
find_program(QUARREND_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(QUARREND_DPKG_BUILDFLAGS)
if(QUARREND_HARDENING AND QUARREND_DPKG_BUILDFLAGS AND NOT QUARREND_SANITIZE AND NOT QUARREND_FUZZ)
  quarrend_hardening_flags(CPPFLAGS hardening_cppflags)
  quarrend_hardening_flags(CXXFLAGS hardening_cxxflags)
  quarrend_hardening_flags(CFLAGS hardening_cflags)
  quarrend_hardening_flags(LDFLAGS hardening_ldflags)
  set(cxx_flags ${hardening_cppflags} ${hardening_cxxflags})
  set(c_flags ${hardening_cppflags} ${hardening_cflags})
  # _FORTIFY_SOURCE needs optimisation, so a Debug build goes without all of them.
  set(release "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  if(cxx_flags)
    add_compile_options("$<$<AND:${release},$<COMPILE_LANGUAGE:CXX>>:${cxx_flags}>")
  endif()
  if(c_flags)
    add_compile_options("$<$<AND:${release},$<COMPILE_LANGUAGE:C>>:${c_flags}>")
  endif()
  if(hardening_ldflags)
    add_link_options("$<${release}:${hardening_ldflags}>")
  endif()
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(QUARREND_HARDENED ON CACHE INTERNAL "")
  endif()
  string(REPLACE ";" " " shown "${c_flags};${hardening_ldflags}")
  message(STATUS "Hardening flags for release builds: ${shown}")
endif()
