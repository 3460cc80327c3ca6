# Where `cmake --install` puts things (GNUInstallDirs): programs in bin/, data in share/mirvo-teenpatti/.
# An installed program finds its data from its own folder through MIRVO_INSTALLED_DATA_DIR, the data folder
# relative to the programs' folder, so the whole prefix can be moved.
set(CMAKE_INSTALL_DOCDIR share/doc/mirvo-teenpatti CACHE PATH "Documentation (share/doc/mirvo-teenpatti)")
include(GNUInstallDirs)

set(MIRVO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/mirvo-teenpatti)
file(RELATIVE_PATH MIRVO_INSTALLED_DATA_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${MIRVO_INSTALL_DATADIR})

# The desktop entry's, icons' and metainfo's name, and the metainfo's home page; the release date goes with
# the project's version.
set(MIRVO_APP_ID "example.mirvo.TeenPatti" CACHE STRING "Reverse-DNS id of the desktop program")
set(MIRVO_HOMEPAGE "https://mirvo.example/" CACHE STRING "Home page; screenshots/launch.png is below it")
set(MIRVO_RELEASE_DATE "2026-12-26")
