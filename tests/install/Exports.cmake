# The shared library exports its public interface and nothing else.
#   cmake -DLIBRARY=libOrvanta.so -DNM=nm -P Exports.cmake
execute_process(COMMAND ${NM} -D -C --defined-only --format=posix ${LIBRARY}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed: ${err}")
endif()
set(expected
  "DllCanUnloadNow@@ORVANTA_1" "DllGetClassObject@@ORVANTA_1" "DllRegisterServer@@ORVANTA_1" "DllUnregisterServer@@ORVANTA_1"
  "OrvantaCreate@@ORVANTA_1" "OrvantaCreateByProgId@@ORVANTA_1" "ORVANTA_1"
  "orv::BstrFromUtf8" "orv::GuidFromString" "orv::GuidToString" "orv::HresultToString"
  "orv::SafeArrayAccessData" "orv::SafeArrayCreateVector" "orv::SafeArrayDestroy" "orv::SafeArrayElementCount"
  "orv::SafeArrayGetDim" "orv::SafeArrayGetLBound" "orv::SafeArrayGetUBound" "orv::SafeArrayGetVartype"
  "orv::SafeArrayUnaccessData" "orv::SysAllocString" "orv::SysAllocStringLen" "orv::SysFreeString" "orv::SysStringLen"
  "orv::Utf16FromUtf8" "orv::Utf8FromBstr" "orv::Utf8FromUtf16" "orv::VariantClear" "orv::VariantInit"
  "orv::IID_IUnknown" "orv::IID_IDispatch" "orv::IID_NULL" "orv::IID_IClassFactory" "orv::IID_IConnectionPoint"
  "orv::IID_IConnectionPointContainer" "orv::IID_ITavlen" "orv::DIID__ITavlenEvents" "orv::CLSID_Tavlen" "orv::LIBID_OrvantaLib")
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line ${lines})
  if(line STREQUAL "")
    continue()
  endif()
  # "NAME TYPE VALUE SIZE": a C++ name is cut at its parameter list, an ABI
  # tag and the symbol version.
  string(REGEX REPLACE " [A-Za-z] [0-9a-f]*( [0-9a-f]*)?$" "" name "${line}")
  string(REGEX REPLACE "^(orv::[A-Za-z0-9_]+).*$" "\\1" name "${name}")
  list(APPEND found "${name}")
endforeach()
list(SORT found)
list(REMOVE_DUPLICATES found)
list(SORT expected)
if(NOT found STREQUAL expected)
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${found})
  message(FATAL_ERROR "the library exports what it should not: [${extra}]; it does not export: [${missing}]")
endif()
