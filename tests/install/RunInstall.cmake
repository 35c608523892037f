# Installs the build into a scratch prefix and uses what was installed, from
# outside the build: the scripting host (which must find the installed
# library), its manual page, and the Python binding from the prefix's site
# folder.
#   cmake -DBUILD=dir -DPREFIX=dir -DLIBDIR=lib -DBINDIR=bin -DMANDIR=share/man
#         [-DPYTHON=python3 -DSITE=lib/python3.N/dist-packages] -P RunInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
foreach(f ${LIBDIR}/libOrvanta.so.1 ${BINDIR}/orvanta ${MANDIR}/man1/orvanta.1)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "${f} was not installed")
  endif()
endforeach()

# The installed host, run where the build's library cannot be found.
execute_process(COMMAND ${PREFIX}/${BINDIR}/orvanta "NewImage 5 4" "? ImageWidth" "? ImageHeight"
  WORKING_DIRECTORY ${PREFIX} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out STREQUAL "5\n4\n")
  message(FATAL_ERROR "the installed orvanta failed (${result}): ${out}${err}")
endif()
file(READ ${PREFIX}/${MANDIR}/man1/orvanta.1 man)
foreach(text ".TH ORVANTA 1" ".SH MEMBERS" "LoadFromImageArray" "OnDropFile")
  string(FIND "${man}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manual page lacks ${text}")
  endif()
endforeach()

if(PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${SITE} PYTHONDONTWRITEBYTECODE=1
    ${PYTHON} -c "import numpy, orvanta; c = orvanta.Control(); assert c.LoadFromImageArray(numpy.full((2, 3, 4), 7, numpy.uint8)); print(orvanta.__file__.startswith('${PREFIX}'), c.ImageWidth, int(c.GetImageArray().sum()))"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "True 3 168\n")
    message(FATAL_ERROR "the installed binding failed (${result}): ${out}${err}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
