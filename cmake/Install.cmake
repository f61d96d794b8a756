# The installed layout (`cmake --install`, the Debian package): the program in bin/, the libraries it
# loads at run time in a folder of its own under lib/, which it finds from its own place, the desktop
# entry, icons and AppStream metainfo under share/, named by the application's id, and the manual page,
# copyright file and changelog under share/ as Debian has them.
set(VQ_APP_ID com.tuvex.RKT4Editor)
set(VQ_INSTALL_LIBRARY_FOLDER lib/rkt4editor)

# Prefix-independent: the program looks for its libraries at this path from its own folder.
file(RELATIVE_PATH VQ_LIBRARY_FOLDER_FROM_PROGRAM /prefix/bin /prefix/${VQ_INSTALL_LIBRARY_FOLDER})
target_compile_definitions(vqplatform PRIVATE VQ_LIBRARY_FOLDER_FROM_PROGRAM="${VQ_LIBRARY_FOLDER_FROM_PROGRAM}/")

install(TARGETS rkt4editor RUNTIME DESTINATION bin)
install(TARGETS IniFileManager LIBRARY DESTINATION ${VQ_INSTALL_LIBRARY_FOLDER})
install(FILES ${VQ_ROOT}/resources/desktop/${VQ_APP_ID}.desktop DESTINATION share/applications)
# Outside /usr its Exec names the installed program's path.
install(CODE "set(VQ_APP_ID ${VQ_APP_ID})")
install(SCRIPT ${VQ_ROOT}/cmake/DesktopEntry.cmake)
install(FILES ${VQ_ROOT}/resources/desktop/${VQ_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# resources/icon/Icon<size>.png, square.
file(GLOB VQ_ICONS ${VQ_ROOT}/resources/icon/Icon*.png)
foreach(icon ${VQ_ICONS})
  string(REGEX REPLACE ".*/Icon([0-9]+)\\.png$" "\\1" size "${icon}")
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${VQ_APP_ID}.png)
endforeach()

set(VQ_PACKAGE_CONTACT "RKT4 Editor maintainers <rkt4editor@example.org>")
# The manual page and the changelog (one entry, for this version), gzipped at build time. They are
# installed with the program, which is built alone for `make install` and `make package`.
find_program(VQ_GZIP gzip REQUIRED)
set(VQ_DOCUMENTS ${CMAKE_BINARY_DIR}/documents)
add_custom_command(OUTPUT ${VQ_DOCUMENTS}/rkt4editor.1.gz
  COMMAND ${CMAKE_COMMAND} -DGZIP=${VQ_GZIP} -DINPUT=${VQ_ROOT}/docs/rkt4editor.1
    -DOUTPUT=${VQ_DOCUMENTS}/rkt4editor.1.gz -P ${VQ_ROOT}/cmake/GzipDocument.cmake
  DEPENDS ${VQ_ROOT}/docs/rkt4editor.1 ${VQ_ROOT}/cmake/GzipDocument.cmake VERBATIM)
add_custom_command(OUTPUT ${VQ_DOCUMENTS}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DGZIP=${VQ_GZIP} -DINPUT=${VQ_ROOT}/docs/changelog.in
    -DOUTPUT=${VQ_DOCUMENTS}/changelog.gz -DVERSION=${PROJECT_VERSION} -DCONTACT=${VQ_PACKAGE_CONTACT}
    -P ${VQ_ROOT}/cmake/GzipDocument.cmake
  DEPENDS ${VQ_ROOT}/docs/changelog.in ${VQ_ROOT}/cmake/GzipDocument.cmake VERBATIM)
add_custom_target(rkt4editor_documents DEPENDS ${VQ_DOCUMENTS}/rkt4editor.1.gz ${VQ_DOCUMENTS}/changelog.gz)
add_dependencies(rkt4editor rkt4editor_documents)
install(FILES ${VQ_DOCUMENTS}/rkt4editor.1.gz DESTINATION share/man/man1)
# A native package's changelog is changelog.gz.
install(FILES ${VQ_ROOT}/docs/copyright ${VQ_DOCUMENTS}/changelog.gz DESTINATION share/doc/rkt4editor)

# `cpack -G DEB`: the same tree under /usr, its dependencies read from the libraries the program and
# its settings library link (cmake/PackageDepends.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rkt4editor)
set(CPACK_PACKAGE_VENDOR Tuvex)
set(CPACK_PACKAGE_CONTACT "${VQ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Program editor for the RKT4 MIDI pad controller")
# The package's long description, under the summary line, in lines as they are shown.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
The RKT4 is a MIDI pad controller with 8 pads, 8 knobs and 4 stored programs.
The editor shows a program on screen, gets it from the controller or sends it
back over MIDI SysEx, and opens and saves it as an rkt4 file.]])
# The open and save dialogs are these tools' own; without either they fail with a box that says so.
# The OpenGL renderer's libraries are loaded only when that renderer is made, and the program always
# draws with Cairo: without them the program runs, and the renderer, asked for, fails with a box that
# names the missing library. So they are recommended, as what the libraries' own packages ask for: the
# GLX library (libGL), through which SDL makes the renderer's window context, besides the OpenGL, GLU
# and EGL libraries the renderer calls. dpkg-shlibdeps cannot see them, as nothing links them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "zenity | kdialog, libgl1 (>= 1.6.0), libopengl0 (>= 1.6.0), libglu1-mesa | libglu1, libegl1 (>= 1.6.0)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_STRIP_FILES ON)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake CONTENT
"set(VQ_PACKAGED_BINARIES \"$<TARGET_FILE:rkt4editor>;$<TARGET_FILE:IniFileManager>\")
set(VQ_SHLIBDEPS_FOLDER \"${CMAKE_BINARY_DIR}/shlibdeps\")
include(\"${VQ_ROOT}/cmake/PackageDepends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
