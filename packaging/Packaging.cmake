# Packaging.cmake: what `cmake --install` puts beside the console and its
# device libraries (icon, desktop entry and its launcher, man page, documents,
# sample start-up file, the udev rule for real cards, OpenOCD's interface
# file). The Debian package
# (debian/, built by scripts/package) carries exactly this.

set(MASTERTEST_PACKAGING_STAGE ${PROJECT_BINARY_DIR}/packaging)

# The icon under the hicolor theme: both pixel sizes and the scalable drawing.
foreach(size 16 32)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/mastertest-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME mastertest.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/mastertest.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The man page, made from docs/mastertest.md (cmake/ManPage.cmake).
mastertest_man_page(mastertest 1)

# The documents and the sample start-up file the console reads from the
# current folder.
file(GLOB MASTERTEST_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
# The man page's source is the man page.
list(REMOVE_ITEM MASTERTEST_DOCS ${PROJECT_SOURCE_DIR}/docs/mastertest.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${MASTERTEST_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/samples/plx-i2c.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/mastertest)
# OpenOCD's interface file for jtag-server (docs/jtag-server.md).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/openocd/mastertest.cfg DESTINATION ${CMAKE_INSTALL_DATADIR}/mastertest/openocd)

# The udev rule that gives the group mastertest the BAR files of PLX 9030
# cards, and the helper it runs (docs/real-card.md).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/udev/70-mastertest-9030.rules DESTINATION lib/udev/rules.d)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/udev/grant-card DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mastertest)

# The launcher and the desktop entry name absolute paths, so they are written
# when the prefix is known: at install time (the Debian package installs to
# /usr).
install(CODE "
  set(MASTERTEST_PACKAGING_SOURCE \"${CMAKE_CURRENT_LIST_DIR}\")
  set(MASTERTEST_PACKAGING_STAGE \"${MASTERTEST_PACKAGING_STAGE}\")
  set(MASTERTEST_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(MASTERTEST_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
  set(MASTERTEST_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallLauncher.cmake)
