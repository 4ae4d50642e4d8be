# What `cmake --install` puts where, and the Debian package `cpack -G DEB` builds from it.
include(GNUInstallDirs)

set(PARROX_MAINTAINER "Parrox developers <developers@${PARROX_WEB_ADDRESS}>")
set(PARROX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/parrox)

install(TARGETS parrox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/parrox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/parrox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/dist/parrox@.service DESTINATION ${PARROX_DOC_DIR}/examples)

# The machine-readable copyright file Debian asks for, with the licence text of LICENSE: each
# line indented by one blank, an empty line written as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE PARROX_LICENSE_LINES)
set(PARROX_COPYRIGHT_FILE ${CMAKE_BINARY_DIR}/copyright)
set(PARROX_COPYRIGHT "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: parrox
Upstream-Contact: ${PARROX_MAINTAINER}
Source: https://${PARROX_WEB_ADDRESS}/

Files: *
Copyright: 2026 The Parrox developers
License: Expat\n")
set(PARROX_LICENSE_TEXT_STARTED FALSE)
foreach(line IN LISTS PARROX_LICENSE_LINES)
  if(line MATCHES "^Permission is hereby granted")
    set(PARROX_LICENSE_TEXT_STARTED TRUE)
  endif()
  if(PARROX_LICENSE_TEXT_STARTED)
    if(line STREQUAL "")
      string(APPEND PARROX_COPYRIGHT " .\n")
    else()
      string(APPEND PARROX_COPYRIGHT " ${line}\n")
    endif()
  endif()
endforeach()
file(WRITE ${PARROX_COPYRIGHT_FILE} "${PARROX_COPYRIGHT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
install(FILES ${PARROX_COPYRIGHT_FILE} DESTINATION ${PARROX_DOC_DIR})

# Debian wants its manual pages and changelogs compressed, without a time stamp in the gzip header.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PARROX_MAN_PAGE ${CMAKE_BINARY_DIR}/parrox.1.gz)
add_custom_command(OUTPUT ${PARROX_MAN_PAGE}
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/dist/parrox.1 > ${PARROX_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/parrox.1 VERBATIM)
install(FILES ${PARROX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's changelog, one entry for the version being built (dated by SOURCE_DATE_EPOCH when
# it is set, so that a rebuild gives the same bytes).
set(PARROX_DEBIAN_REVISION 1)
set(PARROX_PACKAGE_VERSION ${PROJECT_VERSION}-${PARROX_DEBIAN_REVISION})
string(TIMESTAMP PARROX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(PARROX_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian)
file(WRITE ${PARROX_CHANGELOG} "parrox (${PARROX_PACKAGE_VERSION}) unstable; urgency=medium

  * Parrox ${PROJECT_VERSION}.

 -- ${PARROX_MAINTAINER}  ${PARROX_CHANGELOG_DATE}
")
add_custom_command(OUTPUT ${PARROX_CHANGELOG}.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PARROX_CHANGELOG} > ${PARROX_CHANGELOG}.gz
  DEPENDS ${PARROX_CHANGELOG} VERBATIM)
install(FILES ${PARROX_CHANGELOG}.gz DESTINATION ${PARROX_DOC_DIR})

# What the package holds besides the program, built with it.
add_custom_target(parrox_package_files ALL DEPENDS ${PARROX_MAN_PAGE} ${PARROX_CHANGELOG}.gz)

set(CPACK_PACKAGE_NAME parrox)
set(CPACK_PACKAGE_VENDOR "Parrox")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ICQ auto-responder bot, with windows or headless")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PARROX_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PARROX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PARROX_WEB_ADDRESS}/")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The extended description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Parrox signs a bot on to the ICQ network (OSCAR protocol) with its number
(UIN) and password and answers every incoming message: a message that matches
a phrase of its two-column phrase table, whole and without regard to letter
case, gets that row's reply; any other message gets a default reply. Users who
add the bot to their contact list get a greeting.

In its window the operator edits the phrase table, sets the two replies,
signs the bot on and follows a log that can be saved as an HTML page. With
--headless the same bot runs without a display, writing its log to standard
output; an example systemd unit runs one such bot per UIN. It connects
directly or through a SOCKS4, SOCKS5 or HTTPS proxy or the ICQ HTTP tunnel,
and takes messages over direct connections from other clients.")
# The libraries the program links, found by dpkg-shlibdeps. The window needs a platform plugin;
# Qt's Russian texts (the Yes and No of its boxes) come from the translations, and the dialogs'
# fixed places are sized for a narrow face such as Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2")
include(CPack)
