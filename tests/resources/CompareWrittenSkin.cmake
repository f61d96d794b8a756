# Runs the skin script into OUTPUT and fails, naming both files, when it differs from CARRIED; and
# checks that its help writes nothing.
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CARRIED} ${OUTPUT} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${CARRIED} is not what ${SCRIPT} writes (see ${OUTPUT}): run the script and commit both")
endif()

# Asking for help writes nothing, not even a file named after the option.
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(helpFolder ${folder}/skin-help)
file(REMOVE_RECURSE ${helpFolder})
file(MAKE_DIRECTORY ${helpFolder})
execute_process(COMMAND ${PYTHON} ${SCRIPT} --help WORKING_DIRECTORY ${helpFolder} RESULT_VARIABLE status
  OUTPUT_VARIABLE help)
file(GLOB written ${helpFolder}/*)
if(NOT status EQUAL 0 OR written OR NOT help MATCHES "usage:")
  message(FATAL_ERROR "${SCRIPT} --help failed (${status}) or wrote ${written}")
endif()
