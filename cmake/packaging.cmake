# A Debian package of what cmake/install.cmake installs: `cpack -G DEB` in the build folder makes
# quarrend_<version>_amd64.deb. The version is Quarrend's own, read from its version resource, and
# dpkg-shlibdeps works out the libraries the package depends on. The licence (copyright, in Debian's
# machine-readable format) and the changelog go to share/doc/quarrend, by `cmake --install` too.
set(version_resource ${CMAKE_CURRENT_SOURCE_DIR}/frontend/version_resource.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${version_resource})
file(READ ${version_resource} resource_text)
if(NOT resource_text MATCHES "FileVersion[^\"]*\" *\"([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)")
  message(FATAL_ERROR "No FileVersion of four numbers in ${version_resource}")
endif()
set(QUARREND_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")

# The changelog's newest entry is this version's, so that a new version cannot go out without one.
set(changelog ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} newest_entry LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern ${QUARREND_VERSION})
if(NOT newest_entry MATCHES "^quarrend \\(${version_pattern}\\) ")
  message(FATAL_ERROR "The newest entry of ${changelog} is not for version ${QUARREND_VERSION}: ${newest_entry}")
endif()
set(compressed_changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${compressed_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
  COMMAND gzip -9 -n -c ${changelog} > ${compressed_changelog}
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${compressed_changelog})
add_dependencies(quarrend package_docs)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarrend)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright ${compressed_changelog} DESTINATION ${doc_dir})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quarrend)

# A stripped install (`cmake --install --strip`, and every package) also drops the .comment
# section, which holds only the compiler's version strings.
if(CMAKE_OBJCOPY)
  foreach(program quarrend pellow)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
endif()")
  endforeach()
endif()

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
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
include(CPack)
