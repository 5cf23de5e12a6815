# The desktop's notification source on the session bus: decoding and bookkeeping
# are plain logic; only centro_notifiche_bus.cpp and lettore_sdbus.cpp touch sd-bus.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_sources(intake PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/albero_bus.cpp ${CMAKE_CURRENT_LIST_DIR}/albero_bus.h
  ${CMAKE_CURRENT_LIST_DIR}/centro_notifiche_bus.cpp ${CMAKE_CURRENT_LIST_DIR}/centro_notifiche_bus.h
  ${CMAKE_CURRENT_LIST_DIR}/decodifica.cpp ${CMAKE_CURRENT_LIST_DIR}/decodifica.h
  ${CMAKE_CURRENT_LIST_DIR}/lettore_sdbus.cpp ${CMAKE_CURRENT_LIST_DIR}/lettore_sdbus.h
  ${CMAKE_CURRENT_LIST_DIR}/messaggio_bus.h
  ${CMAKE_CURRENT_LIST_DIR}/notifiche_vive.cpp ${CMAKE_CURRENT_LIST_DIR}/notifiche_vive.h
  ${CMAKE_CURRENT_LIST_DIR}/voci_desktop.cpp ${CMAKE_CURRENT_LIST_DIR}/voci_desktop.h
)
target_link_libraries(intake PRIVATE PkgConfig::SYSTEMD)
