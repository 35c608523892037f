# Registers Orvanta.dll with Wine's regsvr32, runs Automation.vbs with Wine's
# cscript and compares what it prints with Automation.expected, then
# unregisters the DLL and checks that none of its keys is left.
#   cmake -DDLL=... -DSOURCE=tests/windows -DWORK=scratch -DPREFIX=wineprefix -P RunScripting.cmake
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${DLL} DESTINATION ${WORK})
get_filename_component(dllName ${DLL} NAME)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(result ${result} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(clsid_key_exists var)
  run(wine reg query "HKEY_CLASSES_ROOT\\Orvanta.Tavlen")
  if(result EQUAL 0)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

run(wine regsvr32 /s ${dllName})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "regsvr32 ${dllName} failed (${result}): ${out} ${err}")
endif()
clsid_key_exists(registered)
if(NOT registered)
  message(FATAL_ERROR "regsvr32 reported success but HKCR\\Orvanta.Tavlen is missing")
endif()

run(wine cscript //nologo ${SOURCE}/Automation.vbs "Z:${WORK}")
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${SOURCE}/Automation.expected expected)
if(NOT result EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "Automation.vbs (${result}) printed:\n${out}\nexpected:\n${expected}\nerrors: ${err}")
endif()

run(wine regsvr32 /s /u ${dllName})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "regsvr32 /u ${dllName} failed (${result}): ${out} ${err}")
endif()
foreach(key "HKEY_CLASSES_ROOT\\Orvanta.Tavlen" "HKEY_CLASSES_ROOT\\Orvanta.Tavlen.1"
            "HKEY_CLASSES_ROOT\\CLSID\\{6C1E0A54-3B7D-4E29-9A1F-520D8B4417C3}"
            "HKEY_CLASSES_ROOT\\AppID\\Orvanta.DLL" "HKEY_CLASSES_ROOT\\AppID\\{6C1E0A55-3B7D-4E29-9A1F-520D8B4417C3}"
            "HKEY_CLASSES_ROOT\\TypeLib\\{6C1E0A51-3B7D-4E29-9A1F-520D8B4417C3}")
  run(wine reg query "${key}")
  if(result EQUAL 0)
    message(FATAL_ERROR "regsvr32 /u left ${key} behind")
  endif()
endforeach()
message(STATUS "Orvanta.dll registered, scripted and unregistered under Wine")
