# What `cmake --install` puts under the prefix: the program, its desktop entry,
# its icons in the hicolor theme and its AppStream data; and the Debian
# package CPack makes from the same rules (scripts/package.sh).
include(GNUInstallDirs)

set(ORRERY_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(ORRERY_APP_ID io.github.orrery_desktop.Orrery)
set(ORRERY_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS orrery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ORRERY_DESKTOP_DIR}/orrery.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORRERY_DESKTOP_DIR}/${ORRERY_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The pictures of every size are drawn from the one scalable icon.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ORRERY_ICON_SVG ${ORRERY_DESKTOP_DIR}/orrery.svg)
set(ORRERY_ICON_PNGS)
foreach(size ${ORRERY_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/orrery.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${ORRERY_ICON_SVG}
    DEPENDS ${ORRERY_ICON_SVG}
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND ORRERY_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(orrery_icons ALL DEPENDS ${ORRERY_ICON_PNGS})
install(FILES ${ORRERY_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The Debian package: orrery_<version>_<architecture>.deb. Its dependencies are
# worked out by dpkg-shlibdeps from the libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orrery)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orrery developers")
set(CPACK_PACKAGE_CONTACT "The Orrery developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for MySQL and MariaDB servers")
set(CPACK_PACKAGE_DESCRIPTION
  "Orrery opens connections to MySQL and MariaDB servers, shows their databases,
tables, views and routines in a tree, and runs SQL from highlighted editor
tabs, showing every result of a multi-statement run. Connection profiles can
be saved, with their passwords kept in the desktop's keyring.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SSH tunnels run the system's ssh; without it only they are missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS openssh-client)
set(CPACK_STRIP_FILES ON)
include(CPack)
