# A program's version resource for Windows, made from the version block that the Linux build
# compiles (frontend/version_resource.cpp, pellow/version_resource.cpp, with Quarrend's FileVersion
# from cmake/version.cmake): the numbers and strings have one home, and windres turns them into the
# resource that the version API reads.

# Writes ${CMAKE_BINARY_DIR}/version/<program>.rc from the pairs of the string table "040904b0" in
# `source` and sets `out` to its path. The fixed file and product versions are the four numbers of
# "FileVersion" and "ProductVersion"; the file type is an application (0x1), for NT (0x40004).
function(quarrend_version_resource program source out)
  set(source_path ${CMAKE_SOURCE_DIR}/${source})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_path})
  file(READ ${source_path} text)
  # Quarrend's FileVersion is the build's QUARREND_FILE_VERSION (cmake/version.cmake), not a literal.
  string(REPLACE "QUARREND_FILE_VERSION \"" "\"${QUARREND_FILE_VERSION}" text "${text}")
  set(pair_pattern [=[StringFileInfo[^A-Za-z]+040904b0[^A-Za-z]+([A-Za-z]+)\\0"[^"]*"([^"\\]*)\\0"]=])
  string(REGEX MATCHALL "${pair_pattern}" pairs "${text}")
  set(STRING_VALUES "")
  foreach(pair ${pairs})
    string(REGEX MATCH "${pair_pattern}" ignored "${pair}")
    set(key ${CMAKE_MATCH_1})
    set(value "${CMAKE_MATCH_2}")
    string(APPEND STRING_VALUES "            VALUE \"${key}\", \"${value}\"\n")
    set(value_${key} "${value}")
  endforeach()
  foreach(key FileVersion ProductVersion)
    if(NOT value_${key} MATCHES "^[0-9]+, [0-9]+, [0-9]+, [0-9]+$")
      message(FATAL_ERROR "No ${key} of four numbers in ${source}")
    endif()
  endforeach()
  string(REPLACE ", " "," FILE_VERSION "${value_FileVersion}")
  string(REPLACE ", " "," PRODUCT_VERSION "${value_ProductVersion}")
  set(PROGRAM ${program})
  set(SOURCE ${source})
  set(resource ${CMAKE_BINARY_DIR}/version/${program}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/platform/win32/version/version.rc.in ${resource} @ONLY)
  set(${out} ${resource} PARENT_SCOPE)
endfunction()
