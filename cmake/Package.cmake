# The Debian package: `cpack -G DEB` in the build directory (./run.sh --package) writes
# dozud-iz97_VERSION_ARCH.deb with everything cmake/Install.cmake installs, under /usr.
set(DZ_PACKAGE_MAINTAINER
  "dozud_iz97 maintainers <maintainers@users.noreply.c-seed-f1c79e87.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dozud-iz97)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "dozud_iz97")
set(CPACK_PACKAGE_CONTACT ${DZ_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PowerPoint 97-2003 presentation filter and the ppt97 tool")
set(CPACK_PACKAGE_DESCRIPTION
  "dozud_iz97.so is a filter library that a document engine loads with dlopen\n\
to read PowerPoint 97/98, PowerPoint 2000 and Dual PowerPoint 95/97\n\
presentations (.ppt, OLE2 compound documents) section by section: every slide\n\
and notes page as vector drawing records, text with styles, pictures and the\n\
document properties, reported through output routines the engine supplies.\n\
.\n\
The package holds the filter and its utility library in /usr/lib/dozud_iz97,\n\
the C header dozud_iz97.h with a pkg-config file for engine integrators, and\n\
the ppt97 tool, which reads decks through the filter as an engine does: trace\n\
prints the JSON trace of its calls, info a summary per file, text the text of\n\
every slide and notes page, render draws the pages as PNG, SVG or PDF with an\n\
index page, and pictures writes the pictures the deck stores. Its manual page\n\
and bash completion come with it.")
if(DZ_PYTHON_MODULE)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n.\n\
The Python module ppt97 gives the same from Python: a deck's properties, pages\n\
with their titles and structured text, pictures, Markdown, and pages drawn as\n\
PNG, SVG or PDF bytes.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DZ_PACKAGE_MAINTAINER})
# Depends comes from the libraries the binaries link (dpkg-shlibdeps); libkv_ut.so is the
# package's own, found in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${DZ_BIN_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# ICU writes automatic dates but is opened on the first date written (host/dates.cpp), so
# dpkg-shlibdeps does not see it: the package names the library of the ICU it was built with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libicu${ICU_VERSION_MAJOR}")
# ppt97 render lays text out in fonts metric-compatible with the ones decks name.
# bash-completion loads the completion installed for ppt97.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-dejavu, bash-completion")
# The Python module is built for one Python version's interface (its file name says which).
if(DZ_PYTHON_MODULE)
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" dz_python_version "${DZ_PYTHON_MODULE_VERSION}")
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" dz_python_minor "${dz_python_version}")
  math(EXPR dz_python_next "${dz_python_minor} + 1")
  string(REGEX REPLACE "\\.[0-9]+$" ".${dz_python_next}" dz_python_after "${dz_python_version}")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3 (>= ${dz_python_version}), python3 (<< ${dz_python_after})")
endif()
# The package takes the component our install rules name; anything installed under another
# component (by a dependency's own rules) stays out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};dozud_iz97;/")

include(CPack)
