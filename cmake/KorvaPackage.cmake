# The Debian package (scripts/package runs cpack): everything `cmake --install` puts under the
# prefix, with its shared-library dependencies worked out from the programs by dpkg-shlibdeps.
set(KORVA_PACKAGE_MAINTAINER "Korvalis maintainers <maintainers@mirrendel.net>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Mirrendel)
set(CPACK_PACKAGE_CONTACT ${KORVA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live monitor and camera recorder for AIBO robots")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# The programs' installed folders are fixed at configure time: the package holds what the
# build tree was configured for (scripts/package configures /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://mirrendel.net/korvalis/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description below the summary; CPack indents it and marks the empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Korvalis shows live what an AIBO robot on the local network perceives and
feels: its camera picture and colour-detection maps, radar views of the
objects it sees, the voice commands it hears, its emotions and instincts,
and a decoded log of its internal events. It plays the robot's microphone
and sets its camera and microphone.

Lumivor shows the robot's camera full screen, records it with the sound to
AVI files and measures how fast pictures arrive over the network.

robotsim is a simulated robot that both programs can be tried against.")

include(CPack)
