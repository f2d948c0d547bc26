# Installing: both programs, their manual pages, their bash completion, the licence and the
# changelog, in the places GNUInstallDirs names for the chosen prefix. The pages are compressed as
# Debian keeps them; building either program builds them. The Debian package (debian/) installs only
# the programs this way and lets debhelper place the rest (QUARREND_INSTALL_EXTRAS=OFF).
include(GNUInstallDirs)
# Installing needs only the programs and pages, not every test program built first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
option(QUARREND_INSTALL_EXTRAS "Install the manual pages, bash completion, licence and changelog" ON)

# `sudo cmake --install build` rewrites the build folder's install manifest. Made here by the
# folder's owner, the file keeps that owner when root rewrites it, so later steps run by the owner
# (a rebuild, another install with a prefix of their own) can still write it.
if(NOT EXISTS ${CMAKE_BINARY_DIR}/install_manifest.txt)
  file(TOUCH ${CMAKE_BINARY_DIR}/install_manifest.txt)
endif()

install(TARGETS quarrend pellow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A stripped install (`cmake --install --strip`) also drops the .comment section, which holds only
# the compiler's version strings.
if(CMAKE_OBJCOPY)
  foreach(program quarrend pellow)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
endif()")
  endforeach()
endif()

function(quarrend_gzip source compressed)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man ${CMAKE_CURRENT_BINARY_DIR}/doc
    # -n leaves the name and time out of the header, so the same file gives the same bytes.
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
endfunction()

if(QUARREND_INSTALL_EXTRAS)
  set(compressed_pages)
  foreach(page quarrend.1 pellow.1)
    quarrend_gzip(${CMAKE_CURRENT_SOURCE_DIR}/man/${page} ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    list(APPEND compressed_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  endforeach()
  set(compressed_changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
  quarrend_gzip(${QUARREND_CHANGELOG} ${compressed_changelog})
  add_custom_target(install_extras ALL DEPENDS ${compressed_pages} ${compressed_changelog})
  add_dependencies(quarrend install_extras)
  add_dependencies(pellow install_extras)
  install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # One completion file serves both programs; bash-completion loads a command's file by the
  # command's name, so pellow's is a link to quarrend's. Under /usr/local, or with a prefix of
  # ~/.local, the file lands where bash-completion looks as well.
  set(completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/completion)
  file(CREATE_LINK quarrend ${CMAKE_CURRENT_BINARY_DIR}/completion/pellow SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/quarrend.bash DESTINATION ${completion_dir} RENAME quarrend)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/completion/pellow DESTINATION ${completion_dir})

  # The licence (Debian's machine-readable format) and the changelog, as the package has them.
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright ${compressed_changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarrend)
endif()
