# Read by cpack once for each generator: the Debian package installs in
# Debian's layout, every other package in the plain one (CMakeLists.txt).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{HALCYRA_INSTALL_LAYOUT} debian)
else()
  set(ENV{HALCYRA_INSTALL_LAYOUT} plain)
endif()
