# The two Debian packages, made by `cpack -G DEB` from the install components
# of packaging/CMakeLists.txt:
#   ondaris-cli  (component cli)  ondaris-cli and ondaris-modem-sim, for a
#                headless PC: it needs neither the toolkit nor GTK;
#   ondaris      (component gui)  the window, its catalogue, desktop entry, file
#                type, icons and AppStream data; it needs ondaris-cli of the
#                same version (the desktop's users get the command line too).
# Library dependencies come from dpkg-shlibdeps, package by package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondaris)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velnora)
set(CPACK_PACKAGE_CONTACT ${ONDARIS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ONDARIS_MAINTAINER})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(ONDARIS_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()

set(ondaris_about_modems
    "Ondaris reads, edits and writes the configuration of Velnora short-range
radio modems (169 MHz and 868 MHz; radio-modem, RTU and Ethernet variants)
over an RS-232 or RS-485 serial port.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ondaris-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "command-line configuration of Velnora K85 and K88 radio modems
${ondaris_about_modems}

This package holds ondaris-cli, which finds a modem, reads, writes, shows
and compares configurations and projects, updates the firmware and runs
link tests from a shell or a script, and ondaris-modem-sim, a simulated
modem for trying it without hardware. It needs no graphical desktop.")
# The completion file is only loaded by bash-completion.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS bash-completion)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME ondaris)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "configuration tool for Velnora K85 and K88 radio modems
${ondaris_about_modems}

This package holds the window: it saves configurations and projects of
several radios to files, edits the ModBus routing table, updates the
modem's firmware from an Intel HEX file and runs link tests between
modems. It speaks English and Italian.")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "ondaris-cli (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ONDARIS_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Variables reach the CPack scripts only under a CPACK_ name.
set(CPACK_ONDARIS_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_strip_sections.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
