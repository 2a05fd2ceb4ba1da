# InstallLauncher.cmake: run by `cmake --install` (the package build too):
# writes the menu launcher and the desktop entry with the absolute paths of
# the prefix being installed to, and installs them.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(MASTERTEST_BINARY "${prefix}/${MASTERTEST_BINDIR}/mastertest")
set(MASTERTEST_LAUNCHER "${prefix}/${MASTERTEST_LIBEXECDIR}/mastertest/mastertest-launcher")
set(MASTERTEST_SAMPLE "${prefix}/${MASTERTEST_DATADIR}/mastertest/plx-i2c.txt")

configure_file("${MASTERTEST_PACKAGING_SOURCE}/mastertest-launcher.in"
               "${MASTERTEST_PACKAGING_STAGE}/mastertest-launcher" @ONLY)
configure_file("${MASTERTEST_PACKAGING_SOURCE}/mastertest.desktop.in"
               "${MASTERTEST_PACKAGING_STAGE}/mastertest.desktop" @ONLY)

file(INSTALL DESTINATION "${prefix}/${MASTERTEST_LIBEXECDIR}/mastertest" TYPE PROGRAM
     FILES "${MASTERTEST_PACKAGING_STAGE}/mastertest-launcher")
file(INSTALL DESTINATION "${prefix}/${MASTERTEST_DATADIR}/applications" TYPE FILE
     FILES "${MASTERTEST_PACKAGING_STAGE}/mastertest.desktop")
