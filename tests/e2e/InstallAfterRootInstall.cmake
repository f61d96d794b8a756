# `sudo make install` in a user's checkout, then that user's own installs: what root wrote in the
# checkout goes back to the user, and the others must succeed. What root owned there before, and links
# to root's files elsewhere planted before or during the install (a system without protected hard links
# lets the user make them), stay root's. The checkout is the Makefile and its hand-back script beside a
# small project of the targets it builds, owned by an unprivileged user; the Makefile builds and
# installs whatever project its folder holds. Only root can play both parts: elsewhere it is skipped.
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

# run(who step command...): runs the command in the checkout as root or as the user.
function(run who step)
  set(command ${ARGN})
  if(who STREQUAL "user")
    set(command setpriv --reuid=${user} --regid=${user} --clear-groups env HOME=${home} ${command})
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${checkout}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    fail("${step} failed (${result}):\n${output}")
  endif()
endfunction()

run(user "the user's build" make release JOBS=1)
# Root's before the install: a file, and a link to a file of root's outside the checkout.
file(WRITE ${checkout}/build-release/root-before "root's\n")
file(CREATE_LINK ${work}/root-file ${checkout}/build-release/linked-before)
run(root "sudo make install" make install PREFIX=/usr DESTDIR=${work}/system)
execute_process(COMMAND find ${checkout} ${work}/root-file ${work}/root-file-2 ${work}/root-file-3 -user 0
  OUTPUT_VARIABLE roots)
string(REPLACE "${checkout}/" "" roots "${roots}")
string(REPLACE "${work}/" "" roots "${roots}")
string(REPLACE "\n" ";" roots "${roots}")
list(FILTER roots EXCLUDE REGEX "^$")
list(SORT roots)
set(expected build-release/linked-before build-release/linked-during-build build-release/root-before root-file
  root-file-2 root-file-3)
if(NOT roots STREQUAL expected)
  fail("after the install as root, root owns: ${roots}; expected: ${expected}")
endif()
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
