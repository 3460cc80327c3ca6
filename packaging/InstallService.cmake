# Run by `cmake --install` (packaging/CMakeLists.txt): the service's unit and the operator's config, placed
# for the prefix of this installation.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(MIRVO_ETC_DIR "/etc/mirvo-teenpatti")
else()
  set(MIRVO_ETC_DIR "${CMAKE_INSTALL_PREFIX}/etc/mirvo-teenpatti")
endif()
set(MIRVO_BIN_DIR "${CMAKE_INSTALL_PREFIX}/${MIRVO_BINDIR}")
set(MIRVO_DOC_DIR "${CMAKE_INSTALL_PREFIX}/${MIRVO_DOCDIR}")
configure_file("${MIRVO_PACKAGING_DIR}/mirvo-server.service.in" "${MIRVO_STAGE_DIR}/mirvo-server.service" @ONLY)
file(INSTALL "${MIRVO_STAGE_DIR}/mirvo-server.service" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
file(INSTALL "${MIRVO_PACKAGING_DIR}/mirvo-server.json" DESTINATION "${MIRVO_ETC_DIR}")
