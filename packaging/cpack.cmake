# The packages: `cpack -G DEB` (the Debian package, in Debian's layout) and
# `cpack -G TGZ` (the installed tree in the plain layout), from the build
# folder. The library dependencies are read from the linked libraries by
# dpkg-shlibdeps; the programs the capture runs are listed by hand.
set(CPACK_PACKAGE_NAME halcyra)
set(CPACK_PACKAGE_VERSION ${HALCYRA_VERSION})
set(CPACK_PACKAGE_VENDOR "HALCYRA")
set(CPACK_PACKAGE_CONTACT "HALCYRA makers <halcyra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show: a city, a racing ship and techno")
# The long description, its lines as the package shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "HALCYRA is a demo: a show of about two minutes drawn in real time with"
  "OpenGL in step with a piece of techno. A procedural city of boxes, its"
  "traffic, a targeting map and a racing ship pass under captions, every"
  "parameter driven by keyframe tracks."
  ""
  "The package holds the show (halcyra, also in the menu), halcyra-capture,"
  "which renders the show to pictures, a contact sheet or a video without a"
  "display, the tools a demo-maker uses on tracks and models, and the show's"
  "score for its workbench (halcyra --edit).")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME halcyra-${HALCYRA_VERSION}-${CMAKE_SYSTEM_NAME})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Chooses the install layout for each generator (cpack-layout.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cpack-layout.cmake)

set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/")
include(CPack)
