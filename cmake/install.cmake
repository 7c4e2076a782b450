# What `cmake --install` puts under the prefix, and the .deb that `cpack -G DEB` makes of it:
# the shared library, its two headers, the command-line tool and the Python package when they
# are built, a CMake package and a pkg-config file. armafit_static and the test programs stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ARMAFIT_SUMMARY "Fit an ARMA(p, q) model with mean and trends to one time series")
set(armafit_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/armafit)

target_include_directories(armafit PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS armafit EXPORT armafit_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/armafit.h
              ${PROJECT_SOURCE_DIR}/include/armafit_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET armafit_cli)
  install(TARGETS armafit_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET armafit_core)
  install(TARGETS armafit_core LIBRARY DESTINATION ${ARMAFIT_PYTHON_INSTALL_DIR}/armafit)
  install(FILES ${ARMAFIT_PYTHON_FILES} DESTINATION ${ARMAFIT_PYTHON_INSTALL_DIR}/armafit)
endif()

install(EXPORT armafit_targets NAMESPACE armafit:: FILE armafitTargets.cmake
  DESTINATION ${armafit_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/armafitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/armafitConfig.cmake INSTALL_DESTINATION ${armafit_cmake_dir})
# A host written against 1.x builds against any later 1.y; 2.0 may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/armafitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/armafitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/armafitConfigVersion.cmake
  DESTINATION ${armafit_cmake_dir})

file(RELATIVE_PATH ARMAFIT_PC_PREFIX_FROM_PCDIR
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ARMAFIT_PC_PREFIX_FROM_PCDIR "${ARMAFIT_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/armafit.pc.in ${CMAKE_CURRENT_BINARY_DIR}/armafit.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/armafit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The .deb: armafit_<version>_<arch>.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME armafit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "armafit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${ARMAFIT_SUMMARY}")
set(armafit_deb_tool "")
if(TARGET armafit_cli)
  set(armafit_deb_tool ", the armafit command-line tool")
endif()
set(armafit_deb_python "")
if(TARGET armafit_core)
  set(armafit_deb_python ", the Python package armafit")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "libarmafit.so.1 with its C function min_wrapper${armafit_deb_tool}${armafit_deb_python},\nthe header, and the CMake and pkg-config files to build against it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
find_program(ARMAFIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ARMAFIT_DPKG_SHLIBDEPS)
  # Computed from what the binaries link: the C and C++ runtime, since dlib is compiled in.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.29), libgcc-s1 (>= 3.0), libstdc++6 (>= 5.2)")
endif()
if(TARGET armafit_core)
  # The extension is built for one interpreter version and reads NumPy arrays; pandas,
  # matplotlib and Dask are what its frames, plots and cluster runs use when present.
  math(EXPR armafit_python_next "${ARMAFIT_PYTHON_VERSION_MINOR} + 1")
  set(armafit_python_depends "python3 (>= ${ARMAFIT_PYTHON_VERSION_MAJOR}.${ARMAFIT_PYTHON_VERSION_MINOR}), python3 (<< ${ARMAFIT_PYTHON_VERSION_MAJOR}.${armafit_python_next}), python3-numpy")
  if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    # dpkg-shlibdeps adds the runtime libraries to these.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${armafit_python_depends}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${armafit_python_depends}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas, python3-matplotlib")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
endif()
include(CPack)
