# Debian packages with CPack: `bash scripts/package.sh` (or `cpack` in the build folder) writes
# orvendale_<version>_<arch>.deb and orvendale-service_<version>_<arch>.deb into <build>/packages.
# Depends come from the binaries (dpkg-shlibdeps), so they name exactly the libraries linked.
set(ORVENDALE_PACKAGE_MAINTAINER "${ORVENDALE_COMPANY_NAME} <packages@orvendale.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvendale)
set(CPACK_PACKAGE_VENDOR ${ORVENDALE_COMPANY_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVENDALE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME orvendale)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
# Opening files and web addresses goes through xdg-open.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS xdg-utils)
# The pictures are SVG, drawn by the icon engine plugin of libqt6svg6, which no binary links.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "desktop document finder
Pick a folder and press a category button: the folder tree is searched for Word, Excel, PowerPoint,
PDF or your own file types, and the list lets you open, reveal, rename, trash, delete, copy and
export the files found.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME orvendale-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION web)
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "Orvendale's web service (update check and feedback)
Answers the desktop program's update check and stores the feedback users send, in SQLite or in a
PostgreSQL database that several nodes share. Runs as its own user under systemd, listening on
127.0.0.1:8480 by default.")

include(CPack)
