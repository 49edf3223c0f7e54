# The compiler and linker flags of a Debian package build, from dpkg-buildflags
# with every hardening feature (fortified string functions, stack protector,
# format checks, read-only relocations, immediate binding). Taken for the
# optimised builds on a system that has dpkg-buildflags, so the build that the
# tests run is the one that is packaged; left out of Debug and sanitizer builds,
# where fortification would hide or repeat what the sanitizers check.
#
# Optimisation and debug information stay with CMAKE_BUILD_TYPE, and the
# prefix map that names the build folder is left out: it would give each
# checkout other compiler arguments and defeat the shared compiler cache.
find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
set(ondaris_deb_flags_default OFF)
# Not for a cross-build (Windows): the flags are those of the build machine's
# own compiler and linker.
if(DPKG_BUILDFLAGS_EXECUTABLE AND NOT ONDARIS_SANITIZE AND NOT ONDARIS_FUZZ AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(ondaris_deb_flags_default ON)
endif()
option(ONDARIS_DPKG_BUILDFLAGS "Build with the hardening flags of dpkg-buildflags" ${ondaris_deb_flags_default})

if(ONDARIS_DPKG_BUILDFLAGS)
  if(NOT DPKG_BUILDFLAGS_EXECUTABLE)
    message(FATAL_ERROR "ONDARIS_DPKG_BUILDFLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  set(ONDARIS_DPKG_FLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND ONDARIS_DPKG_FLAGS ${flags})
  endforeach()
  message(STATUS "dpkg-buildflags: ${ONDARIS_DPKG_FLAGS}")
endif()
