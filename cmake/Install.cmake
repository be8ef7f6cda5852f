# Installation: the header and pkg-config file for engine integrators, the filter and its
# utility library in a directory of their own, ppt97 with its manual page and bash completion.
#   cmake --install build --prefix P
# lays out
#   P/include/dozud_iz97.h
#   P/lib/dozud_iz97/dozud_iz97.so, P/lib/dozud_iz97/libkv_ut.so (found through $ORIGIN)
#   P/lib/pkgconfig/dozud_iz97.pc
#   P/bin/ppt97 (finds ../lib/dozud_iz97/dozud_iz97.so by default)
#   P/lib/dozud_iz97/ppt97-render (what `ppt97 render` runs)
#   P/lib/python3/dist-packages/ppt97.cpython-*.so (the Python module, when it is built)
#   P/share/man/man1/ppt97.1.gz, P/share/bash-completion/completions/ppt97
#   P/share/doc/dozud-iz97/README.md and docs/ (and the licence, once the tree has one)
include(GNUInstallDirs)

# The filter's directory is lib/dozud_iz97 on every system: engines are told where it is
# through pkg-config's filterdir, and ppt97 finds it relative to its own directory, so it does
# not follow the multiarch library directory.
set(DZ_INSTALL_FILTERDIR lib/dozud_iz97)
set(DZ_INSTALL_PKGCONFIGDIR lib/pkgconfig)
set(DZ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/dozud-iz97)
set(DZ_INSTALL_COMPLETIONDIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)

# ppt97 looks for the filter beside itself (the build tree), then at this path relative to
# its own directory (an installation under any prefix).
file(RELATIVE_PATH DZ_FILTERDIR_FROM_BINDIR
  /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${DZ_INSTALL_FILTERDIR})
target_compile_definitions(ppt97host PRIVATE
  DZ_INSTALLED_FILTER_DIR="${DZ_FILTERDIR_FROM_BINDIR}")
target_compile_definitions(ppt97 PRIVATE DZ_VERSION="${PROJECT_VERSION}"
  DZ_INSTALLED_RENDERER="${DZ_FILTERDIR_FROM_BINDIR}/ppt97-render")
target_compile_definitions(ppt97-render PRIVATE DZ_VERSION="${PROJECT_VERSION}")

install(FILES ${CMAKE_SOURCE_DIR}/include/dozud_iz97.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dozud_iz97)
# The filter keeps its run path $ORIGIN, so it loads the libkv_ut.so installed beside it.
install(TARGETS dozud_iz97 kv_ut
  LIBRARY DESTINATION ${DZ_INSTALL_FILTERDIR} COMPONENT dozud_iz97
  NAMELINK_SKIP)
install(TARGETS ppt97 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dozud_iz97)
# `ppt97 render` runs the renderer from the filter's directory.
install(TARGETS ppt97-render RUNTIME DESTINATION ${DZ_INSTALL_FILTERDIR} COMPONENT dozud_iz97)

# The Python module (python/), when built: where Debian installs modules for every Python 3,
# lib/python3/dist-packages, so that PYTHONPATH=P/lib/python3/dist-packages finds it under any
# prefix, and /usr needs no PYTHONPATH. It finds the filter relative to its own directory.
if(TARGET ppt97_python)
  set(DZ_INSTALL_PYTHONDIR lib/python3/dist-packages)
  file(RELATIVE_PATH DZ_FILTERDIR_FROM_PYTHONDIR
    /prefix/${DZ_INSTALL_PYTHONDIR} /prefix/${DZ_INSTALL_FILTERDIR})
  target_compile_definitions(ppt97_python PRIVATE
    DZ_MODULE_FILTER_DIR="${DZ_FILTERDIR_FROM_PYTHONDIR}")
  install(TARGETS ppt97_python LIBRARY DESTINATION ${DZ_INSTALL_PYTHONDIR} COMPONENT dozud_iz97)
endif()

# The pkg-config file names the prefix the installation really goes to, which
# `cmake --install --prefix P` may choose after configuration; so it is written at install
# time from the template, then installed like any other file.
set(DZ_PC_TEMPLATE ${CMAKE_SOURCE_DIR}/cmake/dozud_iz97.pc.in)
set(DZ_PC_FILE ${CMAKE_BINARY_DIR}/install/dozud_iz97.pc)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(DZ_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(DZ_PC_FILTERDIR \"${DZ_INSTALL_FILTERDIR}\")
  set(DZ_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${DZ_PC_TEMPLATE}\" \"${DZ_PC_FILE}\" @ONLY)
  " COMPONENT dozud_iz97)
install(FILES ${DZ_PC_FILE} DESTINATION ${DZ_INSTALL_PKGCONFIGDIR} COMPONENT dozud_iz97)

# The manual page carries the version in its title line.
configure_file(${CMAKE_SOURCE_DIR}/tools/ppt97/ppt97.1 ${CMAKE_BINARY_DIR}/install/ppt97.1 @ONLY)
# Installed compressed, as Debian's policy asks of manual pages (-n: no time stamp inside).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/ppt97.1.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/install/ppt97.1 > ${CMAKE_BINARY_DIR}/install/ppt97.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/ppt97/ppt97.1 VERBATIM)
add_custom_target(ppt97_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/install/ppt97.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/install/ppt97.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT dozud_iz97)
install(FILES ${CMAKE_SOURCE_DIR}/tools/ppt97/ppt97.bash-completion
  DESTINATION ${DZ_INSTALL_COMPLETIONDIR} RENAME ppt97 COMPONENT dozud_iz97)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${DZ_INSTALL_DOCDIR}
  COMPONENT dozud_iz97)
install(FILES ${CMAKE_SOURCE_DIR}/docs/architecture.md ${CMAKE_SOURCE_DIR}/docs/benchmarks.md
  ${CMAKE_SOURCE_DIR}/docs/compound-file.md ${CMAKE_SOURCE_DIR}/docs/headers-footers.md
  ${CMAKE_SOURCE_DIR}/docs/install.md ${CMAKE_SOURCE_DIR}/docs/metafiles.md
  ${CMAKE_SOURCE_DIR}/docs/notes-pages.md ${CMAKE_SOURCE_DIR}/docs/python.md
  ${CMAKE_SOURCE_DIR}/docs/rendering.md ${CMAKE_SOURCE_DIR}/docs/shapes.md
  ${CMAKE_SOURCE_DIR}/docs/structured-text.md ${CMAKE_SOURCE_DIR}/docs/testing.md
  ${CMAKE_SOURCE_DIR}/docs/trace-format.md ${CMAKE_SOURCE_DIR}/docs/vector-decoder.md
  ${CMAKE_SOURCE_DIR}/docs/render-sample-slide-4.png
  DESTINATION ${DZ_INSTALL_DOCDIR}/docs COMPONENT dozud_iz97)
foreach(licence LICENSE LICENSE.md LICENSE.txt COPYING)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${licence})
    install(FILES ${CMAKE_SOURCE_DIR}/${licence} DESTINATION ${DZ_INSTALL_DOCDIR}
      COMPONENT dozud_iz97)
  endif()
endforeach()

if(DZ_BUILD_TESTS)
  add_subdirectory(tests/install)
endif()
