# What `make install` puts where, and the Debian package that `make package`
# builds from the same rules (cpack).
include(GNUInstallDirs)
install(TARGETS velm velm-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The man pages are installed gzipped, as Debian keeps them.
foreach(page velm.1 velm-record.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/data/${page} > ${CMAKE_BINARY_DIR}/${page}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${page})
  list(APPEND velm_man_pages ${CMAKE_BINARY_DIR}/${page}.gz)
endforeach()
add_custom_target(velm_man ALL DEPENDS ${velm_man_pages})
install(FILES ${velm_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/velm.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/io.github.velm.Velm.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence in Debian's machine-readable form and the changelog, gzipped
# without a timestamp, where Debian keeps them.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/data/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog)
add_custom_target(velm_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES data/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(size ${VELM_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/velm.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# A Debian package: `make package` (cpack) in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velm)
set(CPACK_PACKAGE_VENDOR "VELM")
set(CPACK_PACKAGE_CONTACT "VELM maintainers <maintainers@velm.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desk clock with an alarm on a PC-style console screen")
set(CPACK_PACKAGE_DESCRIPTION "VELM Clock & Alarm shows a 640 x 350, 16-colour PC-style console in a
window: the maker's banner with a sweep of red boxes, a chime and flashing
pictograms, then an analog clock with 12- and 24-hour readouts. It ticks every
second, chimes on the full hour and sounds an alarm at the time given on its
command line.
.
velm-record runs the same program on a simulated clock and writes its screens
(PNG, animated GIF), its tone log and its sound (WAV) without a display.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libdecor loads the plugin that draws the Wayland window's decorations at
# run time, so no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VELM_FONT_PACKAGE}, libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

# What `make install` builds: the installed files alone, not the tests.
add_custom_target(velm_install_parts)
add_dependencies(velm_install_parts velm velm-record velm_man velm_changelog velm_icons velm_layers)

