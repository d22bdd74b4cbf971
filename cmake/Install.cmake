# The installed layout, as Linux programs keep theirs:
#   bin/                          kov8130, kov8130-cli, ktu-sim, kov8130-uninstall, kov8130-unwise
#   share/kov8130/                the delivered relay databases and samples/ (read-only)
#   share/applications, share/mime/packages, share/icons/hicolor: the desktop entry, the file types
#                                 of tests (.rta), results (.rtr) and relay databases (.uut), the icon
#   share/doc/kov8130/            copyright and changelog
# The help pages are compiled into the program. What the program writes goes to the user's data folder.
include(GNUInstallDirs)

set(KOV_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/kov8130)
set(KOV_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/kov8130)

foreach(program kov8130 kov8130-cli ktu-sim kov8130-uninstall kov8130-unwise)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES data/zaviriz5.uut data/didarev1.uut DESTINATION ${KOV_INSTALL_DATA})
install(DIRECTORY data/samples DESTINATION ${KOV_INSTALL_DATA})
# The example library of relay tests, each relay folder with its relay.model (kov8130-cli suite).
install(DIRECTORY data/library DESTINATION ${KOV_INSTALL_DATA})
install(FILES packaging/kov8130.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/kov8130-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kov8130.xml)
install(FILES packaging/kov8130.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/copyright DESTINATION ${KOV_INSTALL_DOC})

# Debian keeps a package's changelog compressed, without a time stamp in the gzip header.
set(KOV_VERSION ${PROJECT_VERSION})
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KOV_INSTALL_DOC})

# The Debian package: cmake --build build --target deb  ->  build/kov8130_<version>_amd64.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kov8130)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR KOV)
set(CPACK_PACKAGE_CONTACT "KOV <support@kov.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "relay test workstation for the KTU test-signal source")
set(CPACK_PACKAGE_DESCRIPTION
  "KOV-8130 writes relay tests as sequences of states, downloads them over\n a serial line into the KTU test-signal source, runs them against a\n protective relay and shows, saves and prints what the relay did. It comes\n with a command-line tool, a virtual KTU for working without the instrument,\n and an uninstaller.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt libraries come from dpkg-shlibdeps; Qt loads its platform plugin (X11, Wayland) and the
# SQLite driver of the test records at run time. The PostgreSQL driver serves a shared records server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian package"
  VERBATIM)
