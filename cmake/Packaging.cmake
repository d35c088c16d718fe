# The Debian package (scripts/package runs CPack) and the install rules of the
# parts that are no one target's own: the headless host, the /usr/bin links
# and Debian's documentation files. The layout is in InstallLayout.cmake.
# No proxy core is installed: the build tree's stand-in forwards every
# connection directly, so a user who ran it would believe they were
# protected. The client finds the user's own mihomo core (README, "Using a
# real mihomo core").
install(TARGETS lumox-headless RUNTIME DESTINATION ${LUMOX_INSTALL_PROGRAMS_DIR})

# /usr/bin links to the installed programs.
set(LUMOX_PROGRAM_LINKS lumox-headless)
if(TARGET lumox)
  list(APPEND LUMOX_PROGRAM_LINKS lumox)
endif()
file(RELATIVE_PATH LUMOX_BIN_TO_PROGRAMS /usr/${CMAKE_INSTALL_BINDIR} /usr/${LUMOX_INSTALL_PROGRAMS_DIR})
foreach(program ${LUMOX_PROGRAM_LINKS})
  set(link ${CMAKE_BINARY_DIR}/packaging/links/${program})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/links)
  file(CREATE_LINK ${LUMOX_BIN_TO_PROGRAMS}/${program} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# Debian's documentation files: copyright, changelog and manual pages.
set(LUMOX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumox)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${LUMOX_DOC_DIR})
set(LUMOX_GZIPPED ${CMAKE_BINARY_DIR}/packaging/gz)
file(MAKE_DIRECTORY ${LUMOX_GZIPPED})
set(LUMOX_GZIP_SOURCES changelog lumox-headless.1)
if(TARGET lumox)
  list(APPEND LUMOX_GZIP_SOURCES lumox.1)
endif()
set(LUMOX_GZIP_OUTPUTS)
foreach(name ${LUMOX_GZIP_SOURCES})
  # gzip -n: no name or time stamp inside, so the package is reproducible.
  add_custom_command(
    OUTPUT ${LUMOX_GZIPPED}/${name}.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/${name} > ${LUMOX_GZIPPED}/${name}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${name}
    VERBATIM)
  list(APPEND LUMOX_GZIP_OUTPUTS ${LUMOX_GZIPPED}/${name}.gz)
endforeach()
add_custom_target(lumox_packaging_docs ALL DEPENDS ${LUMOX_GZIP_OUTPUTS})
install(FILES ${LUMOX_GZIPPED}/changelog.gz DESTINATION ${LUMOX_DOC_DIR})
install(FILES ${LUMOX_GZIPPED}/lumox-headless.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET lumox)
  install(FILES ${LUMOX_GZIPPED}/lumox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumox")
set(CPACK_PACKAGE_CONTACT "Lumox developers <developers@lumox.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for a proxy-subscription service")
# CPack puts the summary first, as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumox shows the service's web front-end in a window with a tray icon,
downloads the user's subscription, runs the mihomo proxy core with a
configuration built from it and points the desktop's proxy settings
(GNOME and KDE) at the local core while connected.
.
The package ships no proxy core. Install a mihomo core (v1.19.3 or
newer) as ~/.local/share/lumox/core/mihomo, as
/usr/lib/lumox/resources/libs/linux/clash (a launcher), or as mihomo on
the PATH, or name one with --core PATH.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Package dependencies from the libraries the installed programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GNOME's proxy settings are written through GSettings in the process when
# dconf's GIO module and the schemas are there, otherwise with the gsettings
# program; KDE's with kwriteconfig where kioslaverc is not rewritten directly.
# pkill (procps) ends the cores this user left running; TUN mode asks for
# the core's capabilities through pkexec, and the helper sets them with setcap.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "procps")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec | policykit-1, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dconf-gsettings-backend, gsettings-desktop-schemas, libglib2.0-bin, libkf5config-bin")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
