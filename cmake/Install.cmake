# Installing the client: the program, a desktop entry for it and its icon in the hicolor theme at
# the sizes menus and docks ask for, rendered from the project's artwork. `cpack -G DEB` in the
# build folder makes a Debian package of the same, whose dependencies dpkg-shlibdeps computes, with
# the sandbox's helper programs besides.
include_guard(GLOBAL)
include(GNUInstallDirs)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/tavrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

include(${CMAKE_CURRENT_LIST_DIR}/Artwork.cmake)
set(tavrel_icon_sizes 16 32 48 256)
tavrel_render_icon(${CMAKE_BINARY_DIR}/icons ${tavrel_icon_sizes})
foreach(size png IN ZIP_LISTS tavrel_icon_sizes TAVREL_ICON_PNGS)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tavrel_icons ALL DEPENDS ${TAVREL_ICON_PNGS})
install(FILES ${PROJECT_SOURCE_DIR}/resources/art/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tavrel.svg)

set(CPACK_PACKAGE_NAME tavrel)
# The version the launcher window carries.
set(CPACK_PACKAGE_VERSION 1.1.1)
set(CPACK_PACKAGE_VENDOR "Tavrel")
set(CPACK_PACKAGE_CONTACT "Tavrel client developers <client@tavrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client of the browser game Tavrel")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A shaped launcher window shows the partner channel's login page; when the page "
       "launches the game, a game window with its own title bar, tray icon, menu and hot keys "
       "takes over.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: what the browser engine runs to confine the pages' processes, and a font
# with Chinese characters, which the menus, the exit question and the pages are written in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
