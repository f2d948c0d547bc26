# How the project's libraries are made, and what each may include.
#
# A library's include root holds only its own folder (a symbolic link in the build tree), so a file
# includes another library's header only when its library links that library: an include across
# the layering fails to build instead of joining the graph unseen.

set(QUARREND_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# Exports `dir` (relative to the source root) under its own path to whatever links `target`; with
# HEADERS, only those files of `dir` are exported, not the folders beneath it.
function(quarrend_export target dir)
  cmake_parse_arguments(EXPORT "" "" "HEADERS" ${ARGN})
  set(root ${QUARREND_INCLUDE_ROOTS}/${target})
  if(EXPORT_HEADERS)
    file(MAKE_DIRECTORY ${root}/${dir})
    foreach(header ${EXPORT_HEADERS})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir}/${header} ${root}/${dir}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# A program folder's library: every .cpp file in the folder and beneath it, main.cpp aside.
function(quarrend_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  quarrend_export(${name} ${dir})
endfunction()

# An engine room's library: its sources are listed, so a file dropped into the folder is either
# listed or reported by quarrend_check_listed.
function(quarrend_room name)
  cmake_parse_arguments(ROOM "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ROOM_SOURCES})
  file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  quarrend_export(${name} ${dir})
endfunction()

# Fails the configuration when a .cpp file under `dir` belongs to none of `targets`.
function(quarrend_check_listed dir)
  file(GLOB_RECURSE present CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(listed "")
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND listed ${source})
    endforeach()
  endforeach()
  foreach(file ${present})
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      message(FATAL_ERROR "${shown} belongs to no library: list it in its room's CMakeLists.txt")
    endif()
  endforeach()
endfunction()
