# Runs the skin script into OUTPUT and fails, naming both files, when it differs from CARRIED.
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CARRIED} ${OUTPUT} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${CARRIED} is not what ${SCRIPT} writes (see ${OUTPUT}): run the script and commit both")
endif()
