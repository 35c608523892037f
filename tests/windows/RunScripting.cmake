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
  run(wine reg query "HKEY_CLASSES_ROOT\\CLSID\\{6C1E0A54-3B7D-4E29-9A1F-520D8B4417C3}\\InprocServer32" /reg:32)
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
  message(FATAL_ERROR "regsvr32 reported success but the class's InprocServer32 key is missing")
endif()

# Wine sees the Linux root as drive Z:.
run(wine cscript //nologo "Z:${SOURCE}/Automation.vbs" "Z:${WORK}")
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${SOURCE}/Automation.expected expected)
if(NOT result EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "Automation.vbs (${result}) printed:\n${out}\nexpected:\n${expected}\nerrors: ${err}")
endif()

run(wine regsvr32 /s /u ${dllName})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "regsvr32 /u ${dllName} failed (${result}): ${out} ${err}")
endif()
# One Wine process looks for every key in both registry views (a 32-bit
# server's class keys live in the 32-bit one) and names each that is left.
set(keys "HKEY_CLASSES_ROOT\\Orvanta.Tavlen" "HKEY_CLASSES_ROOT\\Orvanta.Tavlen.1"
         "HKEY_CLASSES_ROOT\\CLSID\\{6C1E0A54-3B7D-4E29-9A1F-520D8B4417C3}"
         "HKEY_CLASSES_ROOT\\AppID\\Orvanta.DLL" "HKEY_CLASSES_ROOT\\AppID\\{6C1E0A55-3B7D-4E29-9A1F-520D8B4417C3}"
         "HKEY_CLASSES_ROOT\\TypeLib\\{6C1E0A51-3B7D-4E29-9A1F-520D8B4417C3}"
         "HKEY_CLASSES_ROOT\\Interface\\{6C1E0A52-3B7D-4E29-9A1F-520D8B4417C3}"
         "HKEY_CLASSES_ROOT\\Interface\\{6C1E0A53-3B7D-4E29-9A1F-520D8B4417C3}")
set(batch "@echo off\r\n")
foreach(key ${keys})
  foreach(view /reg:32 /reg:64)
    string(APPEND batch "reg query \"${key}\" ${view} >nul 2>&1\r\nif not errorlevel 1 echo LEFT ${key} ${view}\r\n")
  endforeach()
endforeach()
string(APPEND batch "echo CHECKED\r\n")
file(WRITE ${WORK}/leftovers.bat "${batch}")
run(wine cmd /c leftovers.bat)
if(NOT out MATCHES "CHECKED")
  message(FATAL_ERROR "the registry check did not run: ${out} ${err}")
endif()
if(out MATCHES "LEFT")
  message(FATAL_ERROR "regsvr32 /u left keys behind:\n${out}")
endif()
message(STATUS "Orvanta.dll registered, scripted and unregistered under Wine")
