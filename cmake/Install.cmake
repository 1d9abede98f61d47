# What `cmake --install` and the Debian package put on a system: both
# programs, the man page under its own name and the two program names, the
# examples, and the licence and changelog Debian's policy asks for.
include(GNUInstallDirs)

# Directories made on install (cpack's too) are 0755 whatever the umask:
# Debian's package checks reject group-writable ones.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS voql-dos voql-os2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(VOQL_GZIP gzip REQUIRED)

# The man page names the examples' installed path. The prefix is known only
# when installing (`cmake --install --prefix`, and the package's /usr), so
# the page is filled in then, into the build tree, and installed from there,
# gzipped as Debian's man pages are (-n: no name or time stamp, so the same
# page gives the same bytes).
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
  execute_process(COMMAND \"${VOQL_GZIP}\" -9n -c \"${voql_man_page}\"
                  OUTPUT_FILE \"${voql_man_page}.gz\" COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${voql_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `man voql-dos` and `man voql-os2` find the same page through links, which
# install as links.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/doc)
foreach(program voql-dos voql-os2)
  file(CREATE_LINK voql.1.gz ${PROJECT_BINARY_DIR}/doc/${program}.1.gz SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/doc/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The examples: the weekly report of Debian's binkd log and the rotation
# that runs it (sample/voql.cfg is the demo's, in ASCII mode).
install(FILES doc/examples/voql.cfg doc/examples/logrotate.binkd
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The licence in Debian's form, and the changelog under the name a native
# package's takes, gzipped the same way.
set(voql_changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(CODE "
  execute_process(COMMAND \"${VOQL_GZIP}\" -9n -c \"${PROJECT_SOURCE_DIR}/cmake/debian/changelog\"
                  OUTPUT_FILE \"${voql_changelog}\" COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES cmake/debian/copyright ${voql_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
