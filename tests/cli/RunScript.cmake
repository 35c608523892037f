# Runs one CLI script test: copies NAME.script into a scratch folder, runs
# `orvanta --script NAME.script` there and compares the transcript (standard
# output, then standard error, then the exit status) with NAME.expected.
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(dir ${SCRIPT} DIRECTORY)
set(work ${WORKDIR}/${name})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${SCRIPT} DESTINATION ${work})
# A first line "#!args A B ..." runs `orvanta A B ...` instead (for options and
# statements given as arguments); arguments are separated by " | ".
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
set(args --script ${name}.script)
if(first MATCHES "^#!args (.*)$")
  string(REPLACE " | " ";" args "${CMAKE_MATCH_1}")
endif()
# EMULATOR runs a program of another system (wine for orvanta.exe).
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${ORVANTA} ${args}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code TIMEOUT 120)
# Text written on Windows ends its lines with CR LF.
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
set(transcript "${out}--- stderr\n${err}--- exit ${code}\n")
file(READ ${dir}/${name}.expected expected)
if(NOT transcript STREQUAL expected)
  file(WRITE ${work}/actual.txt "${transcript}")
  message(FATAL_ERROR "transcript differs from ${name}.expected:\n${transcript}")
endif()
file(REMOVE_RECURSE ${work})
