# What a Linux installation holds, and the Debian package made of it by CPack:
#   cmake --build build -j2 && (cd build && cpack -G DEB)
# gives build/zelvogdb-setup_<version>_<arch>.deb. The programs go to bin/; the help book,
# desktop entry, icons, AppStream metainfo, manual pages, bash completion, copyright and changelog
# to share/. A Windows build installs nothing of this (its installer is packaging/zelvogdb.nsi).
if(WIN32)
  return()
endif()

include(GNUInstallDirs)
include(ZelvoDebianVersion)

set(ZELVO_PACKAGE_NAME zelvogdb-setup)
set(ZELVO_LINUX_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/linux)
set(ZELVO_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(ZELVO_PACKAGE_MAINTAINER "zelvoGDB Setup developers <zelvogdb@zelvo.invalid>"
    CACHE STRING "The Debian package's maintainer: name <address>")

file(READ ${CMAKE_BINARY_DIR}/zelvogdb-version.txt ZELVO_BUILD_VERSION)
string(STRIP "${ZELVO_BUILD_VERSION}" ZELVO_BUILD_VERSION)
zelvo_debian_version("${ZELVO_BUILD_VERSION}" ZELVO_DEBIAN_VERSION)

# The programs beside zelvogdb-cli (installed by app/cli) and zelvogdb-setup (app/shell).
install(TARGETS zelvo9-sim zelvo9-mkupdates RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, gzip-compressed without a time stamp (the same bytes from every build).
set(ZELVO_MAN_PAGES zelvogdb-cli.1 zelvo9-sim.1 zelvo9-mkupdates.1)
if(ZELVO_BUILD_GUI)
  list(APPEND ZELVO_MAN_PAGES zelvogdb-setup.1)
endif()
set(ZELVO_COMPRESSED_MAN_PAGES "")
foreach(page ${ZELVO_MAN_PAGES})
  set(compressed ${ZELVO_PACKAGING_OUT}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVO_PACKAGING_OUT}/man
    COMMAND gzip -9n -c ${ZELVO_LINUX_PACKAGING}/man/${page} > ${compressed}
    DEPENDS ${ZELVO_LINUX_PACKAGING}/man/${page}
    VERBATIM)
  list(APPEND ZELVO_COMPRESSED_MAN_PAGES ${compressed})
endforeach()

# The changelog of a package whose version is the project's own: one entry for this version,
# dated with the commit's date, so that the same tree gives the same package.
set(ZELVO_CHANGELOG_DATE "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%aD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE ZELVO_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(ZELVO_CHANGELOG_DATE STREQUAL "")
  string(TIMESTAMP ZELVO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${ZELVO_LINUX_PACKAGING}/changelog.in ${ZELVO_PACKAGING_OUT}/changelog @ONLY)
set(ZELVO_CHANGELOG ${ZELVO_PACKAGING_OUT}/changelog.gz)
add_custom_command(OUTPUT ${ZELVO_CHANGELOG}
  COMMAND gzip -9n -c ${ZELVO_PACKAGING_OUT}/changelog > ${ZELVO_CHANGELOG}
  DEPENDS ${ZELVO_PACKAGING_OUT}/changelog
  VERBATIM)

# The icon in the hicolor theme's sizes, drawn from its SVG when rsvg-convert is there; the 48
# pixel picture and the SVG are installed in any case.
set(ZELVO_ICON_SVG ${PROJECT_SOURCE_DIR}/app/resources/zelvogdb-setup.svg)
set(ZELVO_ICON_SIZES 16 22 24 32 64 128 256)
set(ZELVO_ICONS "")
find_program(ZELVO_RSVG_CONVERT rsvg-convert)
if(ZELVO_BUILD_GUI AND ZELVO_RSVG_CONVERT)
  foreach(size ${ZELVO_ICON_SIZES})
    set(icon ${ZELVO_PACKAGING_OUT}/icons/${size}x${size}/zelvogdb-setup.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVO_PACKAGING_OUT}/icons/${size}x${size}
      COMMAND ${ZELVO_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${ZELVO_ICON_SVG}
      DEPENDS ${ZELVO_ICON_SVG}
      VERBATIM)
    list(APPEND ZELVO_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
elseif(ZELVO_BUILD_GUI)
  message(STATUS "rsvg-convert not found: the icon is installed in 48x48 and scalable only")
endif()

add_custom_target(zelvo_linux_packaging ALL
  DEPENDS ${ZELVO_COMPRESSED_MAN_PAGES} ${ZELVO_CHANGELOG} ${ZELVO_ICONS})

install(FILES ${ZELVO_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZELVO_LINUX_PACKAGING}/zelvogdb-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zelvogdb-cli)
install(FILES ${ZELVO_LINUX_PACKAGING}/copyright ${ZELVO_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ZELVO_PACKAGE_NAME})
if(ZELVO_BUILD_GUI)
  install(FILES ${ZELVO_LINUX_PACKAGING}/zelvogdb-setup.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ZELVO_LINUX_PACKAGING}/org.zelvo.zelvogdb_setup.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${ZELVO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/zelvogdb-setup.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
endif()

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZELVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ZELVO_DEBIAN_VERSION})
set(CPACK_PACKAGE_VENDOR "zelvoGDB Setup developers")
set(CPACK_PACKAGE_CONTACT "${ZELVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maintain a ZELVO9 debug-interface box over a serial line")
# (The summary is the description's first line.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zelvoGDB Setup connects to the loader of a ZELVO9 box on a serial port,
shows its serial number, MAC address and versions, updates its firmware
and logic device from update files, erases it and writes its network
setup record.
.
The package holds the window program zelvogdb-setup, the terminal
front end zelvogdb-cli, the simulated box zelvo9-sim and the update-file
generator zelvo9-mkupdates.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# When cpack runs: the version once more, marked when the tree has changed since the build was
# configured, and checked against the staged programs'.
set(ZELVO_SOURCE_DIR ${PROJECT_SOURCE_DIR})
configure_file(${ZELVO_LINUX_PACKAGING}/cpack-options.cmake.in
  ${ZELVO_PACKAGING_OUT}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${ZELVO_PACKAGING_OUT}/cpack-options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${ZELVO_LINUX_PACKAGING}/cpack-check-version.cmake)
include(CPack)
