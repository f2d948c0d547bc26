# Installing: both programs, their manual pages and their bash completion, in the places
# GNUInstallDirs names for the chosen prefix. The pages are compressed as Debian keeps them; building
# either program builds them.
include(GNUInstallDirs)
# Installing and packaging need only the programs and pages, not every test program built first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(QUARREND_MAN_PAGES quarrend.1 pellow.1)
set(compressed_pages)
foreach(page ${QUARREND_MAN_PAGES})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${page})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    # -n leaves the name and time out of the header, so the same page gives the same bytes.
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
add_dependencies(quarrend man_pages)
add_dependencies(pellow man_pages)

install(TARGETS quarrend pellow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# One completion file serves both programs; bash-completion loads a command's file by the command's
# name, so pellow's is a link to quarrend's. Under /usr/local, or with a prefix of ~/.local, the file
# lands where bash-completion looks as well.
set(completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/completion)
file(CREATE_LINK quarrend ${CMAKE_CURRENT_BINARY_DIR}/completion/pellow SYMBOLIC)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/quarrend.bash DESTINATION ${completion_dir} RENAME quarrend)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/completion/pellow DESTINATION ${completion_dir})
