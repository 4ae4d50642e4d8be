# What `cmake --install` puts where, and the Debian package `cpack -G DEB` builds from it.
include(GNUInstallDirs)

install(TARGETS parrox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/parrox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/parrox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/dist/parrox@.service DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/parrox/examples)

# Debian wants its manual pages compressed.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PARROX_MAN_PAGE ${CMAKE_BINARY_DIR}/parrox.1.gz)
add_custom_command(OUTPUT ${PARROX_MAN_PAGE}
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/dist/parrox.1 > ${PARROX_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/parrox.1 VERBATIM)
add_custom_target(parrox_man_page ALL DEPENDS ${PARROX_MAN_PAGE})
install(FILES ${PARROX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME parrox)
set(CPACK_PACKAGE_VENDOR "Parrox")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ICQ auto-responder bot, with windows or headless")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Parrox developers <parrox@parrox.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ICQ auto-responder bot, with windows or headless
 Parrox signs a bot on to the ICQ network (OSCAR protocol) and answers every
 message from a phrase table or with a default reply. It runs with its window
 or, with --headless, as a service without a display.")
# The libraries the program links, found by dpkg-shlibdeps; the window needs a platform plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
include(CPack)
