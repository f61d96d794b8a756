# Run by `cmake --install` once the desktop entry is in place (VQ_APP_ID set). Under /usr, where the
# system's search path finds the program, the entry starts it by name; under any other prefix it names
# the program beside it, since a search path with /usr/local or ~/.local/bin ahead would start another
# copy. The path is quoted as desktop entries quote: a reserved character quotes the whole argument,
# inside which \, ", ` and $ take a backslash, and the entry's string doubles every backslash; % is
# doubled.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  return()
endif()
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${VQ_APP_ID}.desktop")
set(program "${CMAKE_INSTALL_PREFIX}/bin/rkt4editor")
string(REPLACE "%" "%%" program "${program}")
if(program MATCHES "[ \t\n\"'\\<>~|&;$*?#()`]")
  foreach(character "\\" "\"" "`" "$")
    string(REPLACE "${character}" "\\${character}" program "${program}")
  endforeach()
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
file(READ "${entry}" text)
if(NOT text MATCHES "\nExec=rkt4editor\n")
  message(FATAL_ERROR "${entry} has no line Exec=rkt4editor to point at ${program}")
endif()
string(REPLACE "\nExec=rkt4editor\n" "\nExec=${program}\n" text "${text}")
file(WRITE "${entry}" "${text}")
