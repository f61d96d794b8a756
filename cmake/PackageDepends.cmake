# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE; VQ_PACKAGED_BINARIES, the build's program
# and library, and VQ_SHLIBDEPS_FOLDER, a folder for the tool's work, are set by the file that includes
# this one): the Debian package depends on what dpkg-shlibdeps finds the binaries need. CPack's own
# search (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also have the package's scripts call ldconfig for the
# library under lib/, which is the program's own, loaded by its path.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(VQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT VQ_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "The package's dependencies are read by dpkg-shlibdeps: install dpkg-dev.")
endif()
# The tool wants to run in a source package's folder.
file(REMOVE_RECURSE ${VQ_SHLIBDEPS_FOLDER})
file(WRITE ${VQ_SHLIBDEPS_FOLDER}/debian/control "")
execute_process(COMMAND ${VQ_DPKG_SHLIBDEPS} -O ${VQ_PACKAGED_BINARIES}
  WORKING_DIRECTORY ${VQ_SHLIBDEPS_FOLDER}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${VQ_SHLIBDEPS_FOLDER})
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies (${result}):\n${output}${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
