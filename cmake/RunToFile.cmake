# cmake -DTOOL=program -DARGS=arguments -DOUT=file -P RunToFile.cmake: runs the
# program and writes what it prints to the file, failing when it fails.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${TOOL} ${args} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${TOOL} ${ARGS} failed: ${result}")
endif()
