# Runs one CLI script test: copies NAME.script into a scratch folder, runs
# `orvanta --script NAME.script` there and compares the transcript (standard
# output, then standard error, then the exit status) with NAME.expected.
#
# With PROGID the control is created by that ProgID (`orvanta --progid
# PROGID ...`) from SERVER, a server library registered for this run only and
# unregistered after it, however the run went: on Linux with `orvanta
# --register` into a registry file in the scratch folder ($XDG_CONFIG_HOME),
# under Wine with regsvr32.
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

if(PROGID)
  if(NOT SERVER)
    message(FATAL_ERROR "PROGID needs SERVER, the library to register")
  endif()
  if(EMULATOR)
    # regsvr32 takes the DLL by its name in the scratch folder (it registers
    # the full path Wine gives it there).
    file(COPY ${SERVER} DESTINATION ${work})
    get_filename_component(serverName ${SERVER} NAME)
    set(register wine regsvr32 /s ${serverName})
    set(unregister wine regsvr32 /s /u ${serverName})
  else()
    set(ENV{XDG_CONFIG_HOME} ${work}/config)
    set(register ${ORVANTA} --register ${SERVER})
    set(unregister ${ORVANTA} --unregister ${SERVER})
  endif()
  # Before the registration the name is unknown: what the script prints
  # afterwards comes from the control the registration leads to.
  execute_process(COMMAND ${emulator} ${ORVANTA} --progid ${PROGID} .echo WORKING_DIRECTORY ${work}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
  if(NOT result EQUAL 2)
    message(FATAL_ERROR "${PROGID} is known before ${SERVER} is registered (exit ${result})")
  endif()
  execute_process(COMMAND ${register} WORKING_DIRECTORY ${work}
    RESULT_VARIABLE result OUTPUT_VARIABLE registerOut ERROR_VARIABLE registerErr)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "registering ${SERVER} failed (${result}): ${registerOut}${registerErr}")
  endif()
  set(args --progid ${PROGID} ${args})
endif()

execute_process(COMMAND ${emulator} ${ORVANTA} ${args}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code TIMEOUT 120)

if(PROGID)
  execute_process(COMMAND ${unregister} WORKING_DIRECTORY ${work}
    RESULT_VARIABLE result OUTPUT_VARIABLE registerOut ERROR_VARIABLE registerErr)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "unregistering ${SERVER} failed (${result}): ${registerOut}${registerErr}")
  endif()
  file(REMOVE_RECURSE ${work}/config)
endif()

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
