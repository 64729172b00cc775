# The Debian package of the suite, made by CPack from the same install rules as
# `cmake --install`: `cpack -G DEB` in the build folder. Its dependencies are what
# dpkg-shlibdeps finds the programs and libraries need.
set(ULVO_PACKAGE_MAINTAINER "Ulvo maintainers <maintainers@ulvo.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulvo)
set(CPACK_PACKAGE_VENDOR Ulvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wireless LAN suite: tray status panel, access point setup and firmware upgrade")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 WLumora shows in the tray how the wireless PC card is linked to its access
 point and opens a panel with the link's quality, the network and the stations
 in range. Ostrel and Quenby set up an access point (custom and basic), Fennick
 writes new firmware into one and keeps its settings, Brissa registers the
 access point the card should use, and ulvo-probe prints what the card and its
 access point answer.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ULVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed under the package's own prefix, so that the autostart entry's rule sees /usr
# and puts it into /etc/xdg/autostart.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# What the package puts into /etc is the administrator's to change: dpkg keeps a changed
# autostart entry over an upgrade.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/conffiles)
include(CPack)
