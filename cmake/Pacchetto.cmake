# Installation and the Debian package. The program itself is installed by
# src/app; here: its characters, the desktop entry, the icon and the AppStream
# metadata, in the standard places, and `cpack -G DEB`.

install(FILES ${PROJECT_SOURCE_DIR}/data/it.ciarlino.Ciarlino.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/ciarlino.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/it.ciarlino.Ciarlino.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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
    "Ciarlino reads every notification that reaches the desktop and plays it as a short\n\
scene: a character walks in from the right edge of the screen, shows the title and\n\
text in a speech bubble, optionally reads them aloud, and walks out.")
set(CPACK_PACKAGE_CONTACT "Ciarlino <ciarlino@localhost>")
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
# The voice; OpenGL through Mesa.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher, libgl1-mesa-dri")
include(CPack)
