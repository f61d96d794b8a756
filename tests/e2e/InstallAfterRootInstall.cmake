# `make install` in a user's checkout, by the user getting root for the copy as sudo gives it, and by
# root (`sudo make install`), then that user's own installs: what root wrote in the checkout goes back
# to the user, and the others must succeed. What root owned there before, also in a folder only root
# may enter, and links to root's files elsewhere planted before or during the install (a system without
# protected hard links lets the user make them), stay root's. The checkout is the Makefile and its
# hand-back script beside a small project of the targets it builds, owned by an unprivileged user; the
# Makefile builds and installs whatever project its folder holds. Only root can play every part:
# elsewhere it is skipped.
#   cmake -DMAKEFILE=... -P InstallAfterRootInstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT MAKEFILE)
  message(FATAL_ERROR "MAKEFILE is not set")
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message("Skipped: only root can install as root and as another user")
  return()
endif()
set(user 65534)

# Under the temporary folder: every folder above it must let the user through.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE)
file(CHMOD ${work} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(checkout ${work}/checkout)
set(home ${work}/home)
file(MAKE_DIRECTORY ${checkout} ${home} ${work}/system)
file(COPY_FILE ${MAKEFILE} ${checkout}/Makefile)
cmake_path(GET MAKEFILE PARENT_PATH source)
file(MAKE_DIRECTORY ${checkout}/cmake)
file(COPY_FILE ${source}/cmake/HandBack.py ${checkout}/cmake/HandBack.py)
# The build as root links files of root's into the tree, as a user racing the install could: a hard link
# (to a file of its own, so that only the link count keeps it root's) and a symbolic one, which must not
# be followed.
file(WRITE ${checkout}/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(Fixture NONE)
add_custom_target(rkt4editor ALL COMMAND ${CMAKE_COMMAND} -E touch built
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/LinkAsRoot.cmake)
add_custom_target(IniFileManager)
install(FILES payload.txt DESTINATION share/fixture)
]])
file(WRITE ${checkout}/LinkAsRoot.cmake "
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL 0)
  file(CREATE_LINK ${work}/root-file-2 linked-during-build)
  file(CREATE_LINK ${work}/root-file-3 symlinked-during-build SYMBOLIC)
endif()
")
file(WRITE ${checkout}/payload.txt "installed\n")
foreach(file root-file root-file-2 root-file-3)
  file(WRITE ${work}/${file} "root's\n")
endforeach()
execute_process(COMMAND chown -R ${user}:${user} ${checkout} ${home})

function(fail text)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${text}")
endfunction()

# run(who step command...): runs the command in the checkout as root, as the user, or as the user who
# may take root for a command as sudo gives it (elevating: the command that does so).
set(elevating "setpriv --reuid=0 --regid=0 --clear-groups")
function(run who step)
  set(command ${ARGN})
  if(who STREQUAL "user")
    set(command setpriv --reuid=${user} --regid=${user} --clear-groups env HOME=${home} ${command})
  elseif(who STREQUAL "user who may take root")
    set(command setpriv --reuid=${user} --regid=${user} --clear-groups --inh-caps=+setuid,+setgid
      --ambient-caps=+setuid,+setgid env HOME=${home} ${command})
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${checkout}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    fail("${step} failed (${result}):\n${output}")
  endif()
endfunction()

# expect_roots(after expected...): fails unless root owns just the expected paths of the checkout and
# of the work folder.
function(expect_roots after)
  execute_process(COMMAND find ${checkout} ${work}/root-file ${work}/root-file-2 ${work}/root-file-3 -user 0
    OUTPUT_VARIABLE roots)
  string(REPLACE "${checkout}/" "" roots "${roots}")
  string(REPLACE "${work}/" "" roots "${roots}")
  string(REPLACE "\n" ";" roots "${roots}")
  list(FILTER roots EXCLUDE REGEX "^$")
  list(SORT roots)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT roots STREQUAL expected)
    fail("after ${after}, root owns: ${roots}; expected: ${expected}")
  endif()
endfunction()

run(user "the user's build" make release JOBS=1)
# Root's before the install: a file, a link to a file of root's outside the checkout, and a file in a
# folder only root may enter.
file(WRITE ${checkout}/build-release/root-before "root's\n")
file(CREATE_LINK ${work}/root-file ${checkout}/build-release/linked-before)
file(MAKE_DIRECTORY ${checkout}/build-release/root-only)
file(CHMOD ${checkout}/build-release/root-only DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${checkout}/build-release/root-only/held "root's\n")
set(held build-release/linked-before build-release/root-before build-release/root-only
  build-release/root-only/held root-file root-file-2 root-file-3)
run("user who may take root" "make install by the user, root copying" make install PREFIX=/usr
  DESTDIR=${work}/system "SUDO=${elevating}")
expect_roots("the install by the user" ${held})
run(root "sudo make install" make install PREFIX=/usr DESTDIR=${work}/system)
expect_roots("the install as root" ${held} build-release/linked-during-build)
run(user "make install PREFIX=~/.local" make install PREFIX=${home}/.local)
run(user "cmake --install into a DESTDIR" ${CMAKE_COMMAND} -E env DESTDIR=${home}/stage
  ${CMAKE_COMMAND} --install build-release --prefix /usr)
# A record that root left in the tree before is replaced all the same.
execute_process(COMMAND chown 0:0 ${checkout}/build-release/install_manifest.txt)
run(user "make install over root's record" make install PREFIX=${home}/.local)
foreach(file system/usr home/.local home/stage/usr)
  if(NOT EXISTS ${work}/${file}/share/fixture/payload.txt)
    fail("nothing was installed in ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})
