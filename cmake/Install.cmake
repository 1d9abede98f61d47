# What `cmake --install` and the Debian package put on a system: both
# programs, the man page under its own name and the two program names, and
# the example configuration.
include(GNUInstallDirs)

install(TARGETS voql-dos voql-os2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page names the example's installed path. The prefix is known only
# when installing (`cmake --install --prefix`, and the package's /usr), so
# the page is filled in then, into the build tree, and installed from there.
set(voql_man_page ${PROJECT_BINARY_DIR}/doc/voql.1)
if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
  set(voql_examples_dir "${CMAKE_INSTALL_DOCDIR}/examples")
else()
  set(voql_examples_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples")
endif()
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(VOQL_EXAMPLES_DIR \"${voql_examples_dir}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/doc/voql.1.in\" \"${voql_man_page}\" @ONLY)
")
install(FILES ${voql_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `man voql-dos` and `man voql-os2` find the same page through links, which
# install as links.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/doc)
foreach(program voql-dos voql-os2)
  file(CREATE_LINK voql.1 ${PROJECT_BINARY_DIR}/doc/${program}.1 SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/doc/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES sample/voql.cfg DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
