# `cpack -G DEB` in a build: a Debian package of what Install.cmake installs,
# for `apt install ./vorquel_<version>_<arch>.deb`, which also pulls in the
# libraries it needs.
set(VOQL_PACKAGE_MAINTAINER "Vorquel developers <vorquel@example.org>"
    CACHE STRING "Maintainer field of the Debian package: name <e-mail>")

set(CPACK_PACKAGE_NAME vorquel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VOQL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "traffic report of the binkd FidoNet mailer")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorquel reads the log of the binkd mailer once and writes a traffic report
of up to four tables, chosen by letter: per remote address the sessions, the
bytes sent and received and the average transfer rate (S); the number and
bytes of mail packets, mail archives and other files that went out and came
in (M); per remote address how its calls ended, incoming and outgoing, OK or
failed (C); and per day the sessions, the bytes received and sent and a bar
scaled to the busiest day (D). A log compressed with gzip is read
decompressed, as zcat reads it. The report is a text file (CP437, CP866
or UTF-8), or a FidoNet type 2+ packet with one netmail or echomail
message that the tosser imports. With --check the program names, line by
line, what a run would ignore, cut or fail on in a configuration, and
writes nothing. Two programs, voql-dos and voql-os2, differ only in the
platform they name and in a few details of their runtime.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# The install prefix the man page names (cpack installs into its staging
# directory through DESTDIR).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "binkd, crashmail")

include(CPack)
