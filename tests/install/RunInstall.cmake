# Installs the build into a scratch prefix and uses what was installed, from
# outside the build: the scripting host (which must find the installed
# library), its manual page, and the Python binding from the prefix's site
# folder.
# A small host is built against the installed package with CMake
# (find_package(Orvanta)) and with pkg-config, and run.
#   cmake -DBUILD=dir -DPREFIX=dir -DLIBDIR=lib -DBINDIR=bin -DMANDIR=share/man
#         -DHOST=tests/install/host -DCXX=c++ -DGENERATOR=Ninja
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

# The host through the CMake package.
set(expected "40 x 30, 4800 bytes, events found, unknown ProgID refused\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST} -B ${PREFIX}/host-cmake -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_PREFIX_PATH=${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${PREFIX}/host-cmake RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the host with find_package(Orvanta) failed: ${out}${err}")
endif()
execute_process(COMMAND ${PREFIX}/host-cmake/host RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the CMake-built host failed (${result}): ${out}${err}")
endif()

# The host through pkg-config, run with the prefix's library folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${LIBDIR}/pkgconfig pkg-config --cflags --libs orvanta
  RESULT_VARIABLE result OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config orvanta failed: ${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CXX} -std=c++20 ${HOST}/Host.cpp ${flags} -o ${PREFIX}/host-pc
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the host with pkg-config failed: ${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${PREFIX}/${LIBDIR} ${PREFIX}/host-pc
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the pkg-config-built host failed (${result}): ${out}${err}")
endif()

if(PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${SITE} PYTHONDONTWRITEBYTECODE=1
    ${PYTHON} -c "import numpy, orvanta; c = orvanta.Control(); assert c.LoadFromImageArray(numpy.full((2, 3, 4), 7, numpy.uint8)); print(orvanta.__file__.startswith('${PREFIX}'), c.ImageWidth, int(c.GetImageArray().sum()))"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "True 3 168\n")
    message(FATAL_ERROR "the installed binding failed (${result}): ${out}${err}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
