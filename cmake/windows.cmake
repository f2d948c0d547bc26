# The Windows build (cmake/mingw-w64.cmake): the same program folders, compiled against the system's
# own API. The system's headers declare it; our own declarations add only what they lack (the
# disc-mastering interfaces of imapi.h and the platform's private headers). The disc master is the
# system's, so neither the Linux platform layer (platform/posix) nor our engine is part of this build.
enable_language(RC)
include(cmake/version.cmake)
include(cmake/version_resource.cmake)

# Narrow printf formats as C99 has them (%lld, %zu), also in the platform's console output.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX)

# The platform's include root: the wrappers of platform/win32/include first (the system header plus
# the few names both platforms add), then imapi.h and the private headers of platform/include,
# linked in so that its Linux declarations of the system headers stay out of sight.
set(platform_root ${QUARREND_INCLUDE_ROOTS}/platform_win32)
file(MAKE_DIRECTORY ${platform_root})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/include/imapi.h ${platform_root}/imapi.h SYMBOLIC)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/include/platform ${platform_root}/platform SYMBOLIC)

file(GLOB_RECURSE platform_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp ${CMAKE_SOURCE_DIR}/platform/common/*.cpp)
list(REMOVE_ITEM platform_sources ${CMAKE_SOURCE_DIR}/platform/win32/disc_master.cpp)
add_library(platform STATIC ${platform_sources})
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR}/platform/win32/include ${platform_root})
target_link_libraries(platform PUBLIC ole32 oleaut32 shell32 shlwapi advapi32 version uuid)

# The program's hook for its disc-mastering engine: on Windows the system registers the class.
add_library(imapi_engine STATIC ${CMAKE_SOURCE_DIR}/platform/win32/disc_master.cpp)
quarrend_export(imapi_engine platform/imapi HEADERS engine.h)
target_link_libraries(imapi_engine PUBLIC platform)

quarrend_library(records records)
quarrend_library(mastering mastering)
quarrend_library(staging staging)
quarrend_library(report report)
quarrend_library(frontend frontend)
quarrend_library(pellow_lib pellow)
target_link_libraries(records PUBLIC platform)
target_link_libraries(mastering PUBLIC records platform)
target_link_libraries(staging PUBLIC records platform)
target_link_libraries(report PUBLIC platform)
target_link_libraries(frontend PUBLIC mastering staging report records platform)
target_compile_definitions(frontend PRIVATE QUARREND_FILE_VERSION="${QUARREND_FILE_VERSION}")
target_link_libraries(pellow_lib PUBLIC platform)

# Each program carries its version resource; linked statically, it needs no run-time DLL beside the
# system's own.
quarrend_version_resource(quarrend frontend/version_resource.cpp quarrend_resource)
quarrend_version_resource(pellow pellow/version_resource.cpp pellow_resource)
add_executable(quarrend frontend/main.cpp ${quarrend_resource})
target_link_libraries(quarrend PRIVATE frontend imapi_engine)
add_executable(pellow pellow/main.cpp ${pellow_resource})
target_link_libraries(pellow PRIVATE pellow_lib)
foreach(program quarrend pellow)
  target_link_options(${program} PRIVATE -static)
endforeach()

# The smoke tests run the programs under Wine, where there is one.
option(BUILD_TESTING "Run the programs' smoke tests under Wine" ON)
if(BUILD_TESTING)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

include(cmake/windows_packaging.cmake)
