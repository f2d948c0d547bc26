# The Windows programs as a ZIP archive: `cpack -G ZIP` in the Windows build folder makes
# quarrend-<version>-win64.zip holding quarrend.exe, pellow.exe, README.md and the licence (COPYING).
# The version is Quarrend's own (cmake/version.cmake).

install(TARGETS quarrend pellow RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/COPYING DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quarrend)
set(CPACK_PACKAGE_VERSION ${QUARREND_VERSION})
set(CPACK_PACKAGE_FILE_NAME quarrend-${QUARREND_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
