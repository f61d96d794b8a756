# The program draws with Cairo and loads the OpenGL renderer's libraries only when that renderer is
# made: none of them, nor the dispatch library beneath them, is among the libraries it needs to start.
#   cmake -DPROGRAM=... -DREADELF=... -P NeededLibraries.cmake
foreach(variable PROGRAM READELF)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCHALL "\\(NEEDED\\)[^[\n]*\\[[^]\n]+\\]" entries "${output}")
if(NOT result EQUAL 0 OR NOT entries)
  message(FATAL_ERROR "readelf -d ${PROGRAM} gave ${result} and no needed libraries:\n${output}")
endif()
foreach(entry ${entries})
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${entry}")
  if(library MATCHES "^lib(OpenGL|GLU|EGL|GLdispatch|GL|GLX)\\.so")
    message(FATAL_ERROR "${PROGRAM} needs ${library}")
  endif()
endforeach()
