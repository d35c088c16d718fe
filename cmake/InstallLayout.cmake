# Where an installation puts things, under the prefix. The programs live in
# lib/lumox/bin beside their resources folder (lib/lumox/resources: the
# front-end in dist/, the tray icon in icons/; libs/linux is where a user may
# put a core launcher, none is installed),
# so an installed program finds its resources next to its own folder exactly
# as in the build tree (bin/ beside resources/); bin/ holds links to them.
# A core put there is made of programs, hence lib/ and not share/.
include(GNUInstallDirs)
set(LUMOX_INSTALL_PROGRAMS_DIR ${CMAKE_INSTALL_LIBDIR}/lumox/bin)
set(LUMOX_INSTALL_RESOURCES_DIR ${CMAKE_INSTALL_LIBDIR}/lumox/resources CACHE PATH
    "Where the app's resources (dist, icons, libs) are installed, relative to the prefix")
# TUN mode's grant helper lives with the programs (lib/lumox/bin, where the
# client looks for it beside its resources); its polkit action goes where
# polkit reads actions.
set(LUMOX_INSTALL_POLKIT_ACTIONS_DIR ${CMAKE_INSTALL_DATAROOTDIR}/polkit-1/actions)
