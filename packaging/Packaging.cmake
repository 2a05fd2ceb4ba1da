# Packaging.cmake: what `cmake --install` puts beside the console and its
# device libraries (icon, desktop entry and its launcher, man page, documents,
# sample start-up file, the udev rule for real cards), and the Debian package
# CPack builds from it.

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

# The udev rule that gives the group plugdev the files of PLX 9030 cards
# (docs/real-card.md).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/udev/70-mastertest-9030.rules DESTINATION lib/udev/rules.d)

# The launcher and the desktop entry name absolute paths, so they are written
# when the prefix is known: at install time (CPack installs to /usr).
install(CODE "
  set(MASTERTEST_PACKAGING_SOURCE \"${CMAKE_CURRENT_LIST_DIR}\")
  set(MASTERTEST_PACKAGING_STAGE \"${MASTERTEST_PACKAGING_STAGE}\")
  set(MASTERTEST_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(MASTERTEST_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
  set(MASTERTEST_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallLauncher.cmake)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mastertest)
set(CPACK_PACKAGE_VENDOR "mastertest team")
set(CPACK_PACKAGE_CONTACT "mastertest team <mastertest@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench test console for PCI cards with four serial-bus masters")
set(CPACK_PACKAGE_DESCRIPTION "\
Finds the PLX 9030 based cards on the PCI buses, composes I2C and JTAG
frames as hexadecimal text, writes them to the emitter FIFO of a master
in a timed loop with Stop, reads back the receiver FIFO and the status
register, and keeps frames in text files. Without a card it runs on a
simulated bench.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# dpkg-shlibdeps finds the libraries the binaries link (the C and C++
# runtimes, libqt6core6, libqt6gui6 with the xcb and offscreen platform
# plugins, libqt6widgets6, libpci3 for the real PCI bus); the font that
# stands in for the dialogs' "Courier New" is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
include(CPack)
