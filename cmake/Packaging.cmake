# Install rules of everything but the programs (packaging/), and the Debian package built by CPack:
#   cpack -G DEB --config <build>/CPackConfig.cmake     (scripts/package)
# The package's version is the project's. Its dependencies are the shared libraries the programs link
# (dpkg-shlibdeps), the font packages holding the files the asset generator chose (fonts.json, read when the
# package is made), and the Qt parts loaded at run time.
add_subdirectory(${CMAKE_SOURCE_DIR}/packaging ${CMAKE_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME mirvo-teenpatti)
set(CPACK_PACKAGE_VENDOR Mirvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Teen Patti card game with its development server")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Mirvo Teen Patti: play Teen Patti with chips against other players, in English, Hindi or Gujarati.\n"
       "The game starts its development server (mirvo-server) by itself; mirvo-server can also run as a\n"
       "system service (mirvo-server.service, installed but not enabled), and mirvo-bot plays headless.")
set(CPACK_PACKAGE_CONTACT "Mirvo <support@mirvo.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${MIRVO_HOMEPAGE})
set(CPACK_GENERATOR DEB)
# Installs with the prefix /usr into a staging folder, so that the service's config lands in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt libraries, SQLite and libsodium come from dpkg-shlibdeps; the platform plugins beyond X11's and
# offscreen (which come with libqt6gui6) are loaded at run time, so they are recommended by name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb")
set(MIRVO_DEB_FONTS_JSON ${MIRVO_GENERATED_ASSETS_DIR}/fonts.json)
# /etc/mirvo-teenpatti/mirvo-server.json is the operator's: kept over upgrades.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/deb/conffiles "/etc/mirvo-teenpatti/mirvo-server.json\n")
configure_file(${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_BINARY_DIR}/packaging/deb/postinst COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/deb/conffiles ${CMAKE_BINARY_DIR}/packaging/deb/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/CPackProjectConfig.cmake)
configure_file(${CMAKE_SOURCE_DIR}/packaging/CPackProjectConfig.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
include(CPack)
