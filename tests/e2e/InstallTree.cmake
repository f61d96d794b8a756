# Installs the build under /usr into a fresh DESTDIR and checks the tree a user's system would get:
# every file where it belongs and nothing else, each icon the size its folder names, and the desktop
# entry and metainfo as the desktop's own validators read them; the entry starts the program by name
# there, and by its path (quoted where it must be) when installed under another prefix. With CPACK set,
# the tree is the one the Debian package unpacks, and the package's dependencies are checked too, as
# is the package by lintian where it is installed.
#   cmake -DBUILD_DIR=... -DDESTDIR=... -DAPP_ID=... [-DCPACK=...] -P InstallTree.cmake
foreach(variable BUILD_DIR DESTDIR APP_ID)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${DESTDIR} ${DESTDIR}-package)
if(CPACK)
  execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${DESTDIR}-package
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(GLOB package ${DESTDIR}-package/*.deb)
  if(NOT result EQUAL 0 OR NOT package)
    message(FATAL_ERROR "packaging failed:\n${output}")
  endif()
  execute_process(COMMAND dpkg-deb -x ${package} ${DESTDIR} RESULT_VARIABLE result)
  execute_process(COMMAND dpkg-deb -f ${package} Depends OUTPUT_VARIABLE depends)
  execute_process(COMMAND dpkg-deb -f ${package} Recommends OUTPUT_VARIABLE recommends)
  # Read from the libraries the program links: the C library and SDL at least, and no GL library, as
  # the program runs without them.
  if(NOT result EQUAL 0 OR NOT depends MATCHES "libc6 \\(>= " OR NOT depends MATCHES "libsdl2-"
     OR depends MATCHES "(^|[,|] )lib(gl1|glx|opengl|egl|glu)")
    message(FATAL_ERROR "${package} unpacked with ${result}; it depends on: ${depends}")
  endif()
  # The dialog tools, and every library the OpenGL renderer and its window context load, by package.
  foreach(recommended "zenity [|] kdialog" "libgl1 " "libopengl0 " "libglu1-mesa " "libegl1 ")
    if(NOT recommends MATCHES "(^|, )${recommended}")
      message(FATAL_ERROR "${package} does not recommend ${recommended}; it recommends: ${recommends}")
    endif()
  endforeach()
  # Neither an error nor a warning, whoever runs it and whatever their own settings of lintian.
  find_program(lintian lintian)
  if(lintian)
    execute_process(COMMAND ${lintian} --no-cfg --ignore-lintian-env --allow-root --fail-on error,warning ${package}
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "lintian finds fault with ${package} (exit code ${result}):\n${output}")
    endif()
  else()
    message(FATAL_ERROR "lintian is not installed (make setup installs it with the other test tools)")
  endif()
else()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing failed:\n${output}")
  endif()
endif()

set(icon_sizes 16 32 48 64 128 256)
set(expected
  usr/bin/rkt4editor
  usr/lib/rkt4editor/libIniFileManager.so
  usr/share/applications/${APP_ID}.desktop
  usr/share/doc/rkt4editor/changelog.gz
  usr/share/doc/rkt4editor/copyright
  usr/share/man/man1/rkt4editor.1.gz
  usr/share/metainfo/${APP_ID}.metainfo.xml)
foreach(size ${icon_sizes})
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${DESTDIR} ${DESTDIR}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_lines "${installed}")
  string(REPLACE ";" "\n  " expected_lines "${expected}")
  message(FATAL_ERROR "installed:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()

# A PNG's width and height are the big-endian words at bytes 16 and 20.
foreach(size ${icon_sizes})
  set(icon ${DESTDIR}/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
  file(READ ${icon} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width)
  string(SUBSTRING "${header}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "the ${size}x${size} icon is ${width}x${height}")
  endif()
endforeach()

foreach(check
    "desktop-file-validate;${DESTDIR}/usr/share/applications/${APP_ID}.desktop"
    "appstreamcli;validate;--no-net;${DESTDIR}/usr/share/metainfo/${APP_ID}.metainfo.xml")
  execute_process(COMMAND ${check} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${check}:\n${output}")
  endif()
endforeach()

# Exec=<name> under /usr; under other prefixes the program's path, as the entry's own escaping spells it.
set(cases /usr Exec=rkt4editor)
if(NOT CPACK)
  list(APPEND cases /opt/rkt4 Exec=/opt/rkt4/bin/rkt4editor
    [[/opt/$RKT4 "Editor" 100%]] [[Exec="/opt/\\$RKT4 \\"Editor\\" 100%%/bin/rkt4editor"]])
endif()
set(elsewhere ${DESTDIR}-elsewhere)
while(cases)
  list(POP_FRONT cases prefix expected)
  set(root ${DESTDIR})
  if(NOT prefix STREQUAL "/usr")
    set(root ${elsewhere})
    file(REMOVE_RECURSE ${root})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "installing under ${prefix} failed:\n${output}")
    endif()
  endif()
  set(entry "${root}${prefix}/share/applications/${APP_ID}.desktop")
  file(STRINGS "${entry}" exec REGEX "^Exec=")
  execute_process(COMMAND desktop-file-validate "${entry}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT exec STREQUAL expected OR NOT result EQUAL 0)
    message(FATAL_ERROR "under ${prefix} the entry has ${exec}, not ${expected}\n${output}")
  endif()
endwhile()
file(REMOVE_RECURSE ${elsewhere})
