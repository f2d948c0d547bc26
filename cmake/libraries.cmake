# How the project's libraries are made, and what each may include.
#
# A library's include root holds only its own folder (a symbolic link in the build tree), so a file
# includes another library's header only when its library links that library: an include across
# the layering fails to build instead of joining the graph unseen.

set(QUARREND_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# A relative include ("../drives/x.h") names a file by where it lies, not by an include root, so the
# roots cannot refuse it; every folder a library is made from is therefore a room, and
# quarrend_check_fence reads the rooms' files for relative includes that leave their room.
function(quarrend_add_room dir)
  set_property(GLOBAL APPEND PROPERTY QUARREND_ROOMS ${dir})
endfunction()

# Exports `dir` (relative to the source root) under its own path to whatever links `target`; with
# HEADERS, only those files of `dir` are exported, not the folders beneath it.
function(quarrend_export target dir)
  cmake_parse_arguments(EXPORT "" "" "HEADERS" ${ARGN})
  quarrend_add_room(${dir})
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

# The room a file (relative to the source root) lies in: the deepest room folder that holds it;
# "" when none does.
function(quarrend_room_of file result)
  get_property(rooms GLOBAL PROPERTY QUARREND_ROOMS)
  set(best "")
  foreach(room ${rooms})
    string(LENGTH "${room}" length)
    string(LENGTH "${best}" best_length)
    if(file MATCHES "^${room}/" AND length GREATER best_length)
      set(best ${room})
    endif()
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
endfunction()

# Fails the configuration when a file of a room includes, by a path relative to itself, a file of
# another room (or of no room), and says which room it may not reach.
function(quarrend_check_fence)
  get_property(rooms GLOBAL PROPERTY QUARREND_ROOMS)
  list(REMOVE_DUPLICATES rooms)
  set(files "")
  foreach(room ${rooms})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${room}/*.cpp ${CMAKE_SOURCE_DIR}/${room}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(REMOVE_DUPLICATES files)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
    if(NOT includes)
      continue()
    endif()
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
    quarrend_room_of(${shown} own)
    get_filename_component(folder ${file} DIRECTORY)
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
      get_filename_component(target ${included} ABSOLUTE BASE_DIR ${folder})
      file(RELATIVE_PATH target_shown ${CMAKE_SOURCE_DIR} ${target})
      quarrend_room_of(${target_shown} reached)
      if(NOT reached STREQUAL own)
        if(reached STREQUAL "")
          set(reached "(outside every room) ${target_shown}")
        endif()
        message(FATAL_ERROR "${shown} includes \"${included}\": the room ${own} may not reach the room "
          "${reached} by a relative path; include a header of a library its room links, by its path "
          "from the source root")
      endif()
    endforeach()
  endforeach()
endfunction()
