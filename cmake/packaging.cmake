# A Debian package of what cmake/install.cmake installs: `cpack -G DEB` in the build folder makes
# quarrend_<version>_amd64.deb. The version is Quarrend's own, read from its version resource, and
# dpkg-shlibdeps works out the libraries the package depends on.
set(version_resource ${CMAKE_CURRENT_SOURCE_DIR}/frontend/version_resource.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${version_resource})
file(READ ${version_resource} resource_text)
if(NOT resource_text MATCHES "FileVersion[^\"]*\" *\"([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)")
  message(FATAL_ERROR "No FileVersion of four numbers in ${version_resource}")
endif()
set(QUARREND_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarrend)
set(CPACK_PACKAGE_VERSION ${QUARREND_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarrend")
set(CPACK_PACKAGE_CONTACT "Quarrend maintainers <maintainers@quarrend.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write data CDs and disc images; copy floppy disks to images")
set(CPACK_PACKAGE_DESCRIPTION
  "quarrend stages files and folders on an ISO 9660 image with Joliet and
Rock Ridge names and burns it to an optical drive or to a disc image file;
it can erase rewritable discs, make a disc bootable from a floppy image and
report on the recorder and the medium. pellow copies a floppy disk, sector
for sector, into an image file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
