# Run at build time: writes OUTPUT as Debian wants documents, gzipped -9n (no name or time in the
# header, so that the same input always gives the same bytes). With VERSION set, INPUT is a changelog
# entry whose @VERSION@, @CONTACT@ and @DATE@ are filled in first; the date is now, or
# SOURCE_DATE_EPOCH when set.
#   cmake -DGZIP=... -DINPUT=... -DOUTPUT=... [-DVERSION=... -DCONTACT=...] -P GzipDocument.cmake
foreach(variable GZIP INPUT OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

# The filled-in changelog is written beside the output, under its name without ".gz".
if(NOT OUTPUT MATCHES "\\.gz$")
  message(FATAL_ERROR "OUTPUT ${OUTPUT} does not end in .gz")
endif()

set(source ${INPUT})
if(VERSION)
  # The format of RFC 5322 dates, in English whatever the locale.
  string(TIMESTAMP DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(REGEX REPLACE "\\.gz$" "" source ${OUTPUT})
  configure_file(${INPUT} ${source} @ONLY)
endif()
execute_process(COMMAND ${GZIP} -9nc ${source} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${GZIP} failed on ${source}: ${result}")
endif()
