# Installation and the Debian package. The program itself is installed by
# src/app; here: its characters, the desktop entry, the icon and the AppStream
# metadata, in the standard places, and `cpack -G DEB`.

install(FILES ${PROJECT_SOURCE_DIR}/data/it.ciarlino.Ciarlino.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/ciarlino.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Who builds the package, the project's address and licence, and the date of this
# version: set once here, used by the package, its changelog and copyright file and the
# AppStream metadata. The release date is part of the version, never the build's date.
set(CIARLINO_MANUTENTORE "Ciarlino <ciarlino@example.org>" CACHE STRING
    "The package's maintainer, \"Name <address>\"")
set(CIARLINO_URL "https://ciarlino.example.org" CACHE STRING "The project's home page")
set(CIARLINO_URL_IMMAGINI "${CIARLINO_URL}/docs" CACHE STRING
    "Where the README's pictures are published (AppStream screenshots)")
set(CIARLINO_LICENZA "GPL-3.0-or-later")
set(CIARLINO_DATA_RILASCIO "2026-12-18")
set(CIARLINO_DATA_RILASCIO_DEBIAN "Fri, 18 Dec 2026 12:00:00 +0000")

set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/data/it.ciarlino.Ciarlino.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/data/it.ciarlino.Ciarlino.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's documentation: the copyright file, and the changelog and manual page
# compressed as Debian wants them (maximum compression, no name or time inside).
configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in
               ${CMAKE_CURRENT_BINARY_DIR}/data/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in
               ${CMAKE_CURRENT_BINARY_DIR}/data/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
set(documenti_compressi)
foreach(documento changelog ciarlino.1)
  if(documento STREQUAL "changelog")
    set(origine ${CMAKE_CURRENT_BINARY_DIR}/data/changelog)
  else()
    set(origine ${PROJECT_SOURCE_DIR}/data/${documento})
  endif()
  set(compresso ${CMAKE_CURRENT_BINARY_DIR}/data/${documento}.gz)
  add_custom_command(OUTPUT ${compresso}
    COMMAND ${GZIP} -9nc ${origine} > ${compresso}
    DEPENDS ${origine} VERBATIM)
  list(APPEND documenti_compressi ${compresso})
endforeach()
add_custom_target(documenti_pacchetto ALL DEPENDS ${documenti_compressi})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/data/copyright ${CMAKE_CURRENT_BINARY_DIR}/data/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ciarlino)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/data/ciarlino.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The characters' files, whatever is there (the folder may not exist yet in a
# checkout).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Personaggi
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ciarlino OPTIONAL)

set(CPACK_PACKAGE_NAME ciarlino)
set(CPACK_PACKAGE_VENDOR Ciarlino)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop notifications played by an animated character")
set(CPACK_PACKAGE_DESCRIPTION
    "Ciarlino reads every notification that reaches the desktop and plays it as\n\
a short scene: a character walks in from the right edge of the screen, shows\n\
the title and text in a speech bubble, optionally reads them aloud, and walks\n\
out.")
set(CPACK_PACKAGE_CONTACT "${CIARLINO_MANUTENTORE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CIARLINO_MANUTENTORE}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CIARLINO_URL}")
# The program looks for itself where it was configured to be installed.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every emoji the program draws (bubble, settings window, tray icon) is drawn with the
# colour-emoji font: without it they fall back to black and white glyphs. (The libraries'
# own dependencies are added to these.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-color-emoji")
# The voice.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher")
include(CPack)
