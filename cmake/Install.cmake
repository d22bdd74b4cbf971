# The installed layout, as Linux programs keep theirs:
#   bin/                          kov8130, kov8130-cli, ktu-sim, kov8130-uninstall
#   libexec/kov8130/              kov8130-unwise, the remover the uninstaller starts (not on PATH)
#   share/kov8130/                the delivered relay databases and samples/ (read-only)
#   share/applications, share/mime/packages, share/icons/hicolor: the desktop entry, the file types
#                                 of tests (.rta), results (.rtr) and relay databases (.uut), the icon
#   share/doc/kov8130/            copyright and changelog
#   share/man/man1/               a manual page per program (made from its --help by help2man)
#   share/kov8130/install-record   what `cmake --install` installed (not in the package), for the remover
# The help pages are compiled into the program. What the program writes goes to the user's data folder.
include(GNUInstallDirs)

set(KOV_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/kov8130)
set(KOV_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/kov8130)

# The folders an installation may create, each with the folders above it: the record names those
# that were not there before.
set(kov_record_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBEXECDIR}/kov8130 ${KOV_INSTALL_DATA}/samples
  ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/mime/packages
  ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${KOV_INSTALL_DOC} ${CMAKE_INSTALL_MANDIR}/man1)
list(APPEND kov_record_folders ${KOV_INSTALL_DATA}/library)
file(GLOB_RECURSE kov_sample_folders LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/data
  ${CMAKE_SOURCE_DIR}/data/samples/* ${CMAKE_SOURCE_DIR}/data/library/*)
foreach(folder IN LISTS kov_sample_folders)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/data/${folder})
    list(APPEND kov_record_folders ${KOV_INSTALL_DATA}/${folder})
  endif()
endforeach()
set(kov_all_folders "")
foreach(folder IN LISTS kov_record_folders)
  while(NOT folder STREQUAL "" AND NOT folder STREQUAL ".")
    list(APPEND kov_all_folders ${folder})
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES kov_all_folders)
if(NOT DEFINED KOV_INSTALL_RECORD)
  set(KOV_INSTALL_RECORD ${KOV_INSTALL_DATA}/install-record)
endif()
install(CODE "set(KOV_RECORD_FOLDERS \"${kov_all_folders}\")\nset(KOV_RECORD_FILE \"${KOV_INSTALL_RECORD}\")\nset(KOV_RECORD_STEP begin)")
install(SCRIPT cmake/InstallRecord.cmake)

foreach(program kov8130 kov8130-cli ktu-sim kov8130-uninstall)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET kov8130-unwise)
  install(TARGETS kov8130-unwise RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kov8130)
endif()

# A manual page per program, made from its --help and --version by help2man when the machine has it.
find_program(KOV_HELP2MAN help2man)
if(KOV_HELP2MAN)
  set(kov_man_pages "")
  foreach(entry "kov8130|relay test workstation for the KTU test-signal source"
                "kov8130-cli|relay tests of KOV-8130 from the command line"
                "ktu-sim|virtual KTU test-signal source on a pseudo-terminal"
                "kov8130-uninstall|remove an installation of KOV-8130"
                "kov8130-unwise|remove what an install log of KOV-8130 lists")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        ${KOV_HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9 -n -f ${page}
      DEPENDS ${program}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND kov_man_pages ${page}.gz)
  endforeach()
  add_custom_target(kov_man ALL DEPENDS ${kov_man_pages})
  install(FILES ${kov_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (scripts/ensure-deps.sh installs it)")
endif()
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

# Last: the record of what was installed, and the file types and desktop entry registered.
install(CODE "set(KOV_RECORD_STEP end)")
install(SCRIPT cmake/InstallRecord.cmake)

# The Debian package: cmake --build build --target deb  ->  build/kov8130_<version>_amd64.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kov8130)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR KOV)
set(CPACK_PACKAGE_CONTACT "KOV <support@kov.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "relay test workstation for the KTU test-signal source")
# CPack indents every line of the long description itself (one blank): the text carries none.
set(CPACK_PACKAGE_DESCRIPTION
  "KOV-8130 writes relay tests as sequences of states, downloads them over\na serial line into the KTU test-signal source, runs them against a\nprotective relay and shows, saves and prints what the relay did. It comes\nwith a command-line tool, a virtual KTU for working without the instrument,\nand an uninstaller.")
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
