# The Windows build (cross-compiled with cmake/mingw-i686.cmake): the portable
# layers over the Windows backend of platform/, the test suite of the
# portable code as one program run by Wine.

# GoogleTest from the sources Debian ships, built with the cross compiler.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()
# The Wine prefix the tests run in (about 600 MB once Wine has set it up).
set(ORVANTA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix of the Windows tests")

# Tests that exercise what only the Linux backend has (the codec libraries
# used directly, the JPEG qualities and the WebP of .save, POSIX files,
# FIFOs and devices, shared-library layering,
# the scripting host run as a child process, the registry file and the
# server library found through it, the scripting host's window driver checked
# message by message on the process-local windows). On Windows the registry
# is the system's and the windows are Win32's: regsvr32, the scripting tests
# and orvanta.exe --progid cover them.
set(ORVANTA_LINUX_ONLY_TESTS
  tests/platform/CodecTests.cpp
  tests/platform/FilesTests.cpp
  tests/engine/ImageFilesTests.cpp
  tests/engine/ImageFileStreamsTests.cpp
  tests/LayeringTests.cpp
  tests/cli/CommandLineTests.cpp
  tests/control/ModuleRegistryTests.cpp
  tests/control/CreateByProgIdTests.cpp
  tests/cli/NativeDriverTests.cpp
  tests/cli/SaveStatementTests.cpp)
file(GLOB_RECURSE ORVANTA_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
# tests/windows holds the clients of the Windows DLL, programs of their own.
list(FILTER ORVANTA_TEST_SOURCES EXCLUDE REGEX "/tests/windows/")
# tests/install/host is a program of its own, built against the installed tree.
list(FILTER ORVANTA_TEST_SOURCES EXCLUDE REGEX "/tests/install/")
foreach(linuxOnly ${ORVANTA_LINUX_ONLY_TESTS})
  list(REMOVE_ITEM ORVANTA_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${linuxOnly})
endforeach()

add_executable(OrvantaTests ${ORVANTA_TEST_SOURCES} hosts/cli/Script.cpp)
target_link_libraries(OrvantaTests PRIVATE ${ORVANTA_LAYER_TARGETS} ${ORVANTA_PLATFORM_LIBS} gtest gtest_main)
target_include_directories(OrvantaTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(OrvantaTests PRIVATE ORVANTA_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# Single tests of shared files that hold only where file names are byte
# strings: on Windows they are UTF-16, and a Linux name's bytes have no
# counterpart there.
set(ORVANTA_LINUX_ONLY_CASES Dispatch.FileNamesThatAreNotUtf8ReachTheFileSystemUnchanged)
# Single tests that Wine's own GDI+ cannot pass where the real one does: it
# rounds path points to whole pixels before filling (ellipse and line edges
# one pixel off), its italic outlines lean differently, and its JPEG encoder
# ignores the quality.
list(APPEND ORVANTA_LINUX_ONLY_CASES
  Accept.RectangleKeepsTheBoxWhileTheEllipseShrinksByThePenWidth
  DrawingFill.EllipseAndPieStayInsideTheirRectangle
  LineTrack.HandlesAreDrawnOnlyWhenComplete
  Text.StylesChangeTheGlyphsAndDecorationsLieInTheirBands
  CodecRoundTrip.JpegQualityDecidesTheSize)
# A device handle is the address of a bitmap on Linux and an HDC here: the
# view's drawing on a real device is checked by the window and container
# tests of tests/windows.
list(APPEND ORVANTA_LINUX_ONLY_CASES OleControl.DrawPaintsTheViewScaledIntoTheBoundsOrItsBackgroundWithoutAWindow)
list(JOIN ORVANTA_LINUX_ONLY_CASES ":" linuxOnlyCases)

# One Wine process for the whole suite: starting Wine per test would cost
# more than the tests.
add_test(NAME windows.OrvantaTests COMMAND ${CMAKE_COMMAND} -E env
  WINEPREFIX=${ORVANTA_WINE_PREFIX} WINEDEBUG=-all
  ORVANTA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp
  wine $<TARGET_FILE:OrvantaTests> --gtest_brief=1 --gtest_filter=-${linuxOnlyCases})

# orvanta.exe, the scripting host, with the layers linked in; the script
# tests of the Linux build run with it under Wine and must print the same.
file(GLOB ORVANTA_CLI_SOURCES CONFIGURE_DEPENDS hosts/cli/*.cpp)
add_executable(orvanta ${ORVANTA_CLI_SOURCES})
target_link_libraries(orvanta PRIVATE ${ORVANTA_LAYER_TARGETS} ${ORVANTA_PLATFORM_LIBS})
target_compile_definitions(orvanta PRIVATE ORVANTA_VERSION="${PROJECT_VERSION}")
file(GLOB ORVANTA_CLI_SCRIPTS CONFIGURE_DEPENDS tests/cli/*.script)
# tests/cli/linux_*.script use what only the Linux backend has (the WebP encoder).
list(FILTER ORVANTA_CLI_SCRIPTS EXCLUDE REGEX "/linux_[^/]*\\.script$")
foreach(script ${ORVANTA_CLI_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME windows.cli.${name}
    COMMAND ${CMAKE_COMMAND} -DORVANTA=$<TARGET_FILE:orvanta> -DEMULATOR=wine -DSCRIPT=${script}
            -DWORKDIR=${CMAKE_BINARY_DIR}/cli-tmp -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/cli/RunScript.cmake)
  set_tests_properties(windows.cli.${name} PROPERTIES ENVIRONMENT "WINEPREFIX=${ORVANTA_WINE_PREFIX};WINEDEBUG=-all")
endforeach()

# The member timings, to set beside the Linux build's (not a test).
add_executable(orvanta-effect-times bench/systems/EffectTimes.cpp bench/Photo.cpp)
target_link_libraries(orvanta-effect-times PRIVATE ${ORVANTA_LAYER_TARGETS} ${ORVANTA_PLATFORM_LIBS})

# Orvanta.dll: the layers, the type library written from the member table
# (by the Linux build's orvanta --idl, compiled by widl) and the resources.
set(ORVANTA_HOST_ORVANTA "" CACHE FILEPATH "The Linux build's orvanta, which writes the type library's IDL")
if(ORVANTA_HOST_ORVANTA)
  find_program(ORVANTA_WIDL_PROGRAM NAMES ${ORVANTA_WIDL} widl REQUIRED)
  set(ORVANTA_IDL ${ORVANTA_GENERATED}/Orvanta.idl)
  set(ORVANTA_TLB ${ORVANTA_GENERATED}/Orvanta.tlb)
  add_custom_command(OUTPUT ${ORVANTA_IDL}
    COMMAND ${CMAKE_COMMAND} -DTOOL=${ORVANTA_HOST_ORVANTA} -DARGS=--idl -DOUT=${ORVANTA_IDL}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/RunToFile.cmake
    DEPENDS ${ORVANTA_HOST_ORVANTA} COMMENT "Writing Orvanta.idl from the member table")
  # Debian's mingw packages ship no .idl files; Wine's development files do,
  # and Wine's stdole2.tlb is what the library imports.
  add_custom_command(OUTPUT ${ORVANTA_TLB}
    COMMAND ${ORVANTA_WIDL_PROGRAM} --win32 -t -o ${ORVANTA_TLB}
            -I/usr/include/wine/wine/windows -L/usr/lib/i386-linux-gnu/wine/i386-windows ${ORVANTA_IDL}
    DEPENDS ${ORVANTA_IDL} COMMENT "Compiling the type library OrvantaLib")
  # Cursors and bitmaps, written from their text drawings by the Linux
  # build's orvanta-resources (beside its orvanta).
  get_filename_component(hostTools ${ORVANTA_HOST_ORVANTA} DIRECTORY)
  set(resourceTool ${hostTools}/orvanta-resources)
  set(ORVANTA_RESOURCE_FILES)
  foreach(entry "point-handle.cursor;cursor201.cur;2" "brush.cursor;cursor202.cur;2" "pencil.cursor;cursor206.cur;16"
                "spray.cursor;cursor207.cur;2")
    list(GET entry 0 source)
    list(GET entry 1 target)
    list(GET entry 2 colours)
    add_custom_command(OUTPUT ${ORVANTA_GENERATED}/${target}
      COMMAND ${resourceTool} cursor ${CMAKE_CURRENT_SOURCE_DIR}/resources/cursors/${source} ${ORVANTA_GENERATED}/${target} ${colours}
      DEPENDS ${resourceTool} ${CMAKE_CURRENT_SOURCE_DIR}/resources/cursors/${source})
    list(APPEND ORVANTA_RESOURCE_FILES ${ORVANTA_GENERATED}/${target})
  endforeach()
  foreach(entry "toolbox.picture;bitmap102.bmp;4" "rotate-thumb.picture;bitmap205.bmp;24")
    list(GET entry 0 source)
    list(GET entry 1 target)
    list(GET entry 2 bits)
    add_custom_command(OUTPUT ${ORVANTA_GENERATED}/${target}
      COMMAND ${resourceTool} bitmap ${CMAKE_CURRENT_SOURCE_DIR}/resources/bitmaps/${source} ${ORVANTA_GENERATED}/${target} ${bits}
      DEPENDS ${resourceTool} ${CMAKE_CURRENT_SOURCE_DIR}/resources/bitmaps/${source})
    list(APPEND ORVANTA_RESOURCE_FILES ${ORVANTA_GENERATED}/${target})
  endforeach()

  # The cursors and the slider's thumb go into the programs that link the
  # control's code too (orvanta.exe, the test suite, the window tests), so
  # they show the control's shapes.
  set(ORVANTA_CURSORS_RC ${ORVANTA_GENERATED}/Cursors.rc)
  configure_file(resources/Cursors.rc.in ${ORVANTA_CURSORS_RC} @ONLY)
  set_source_files_properties(${ORVANTA_CURSORS_RC} PROPERTIES OBJECT_DEPENDS "${ORVANTA_RESOURCE_FILES}")
  target_sources(orvanta PRIVATE ${ORVANTA_CURSORS_RC})
  target_sources(OrvantaTests PRIVATE ${ORVANTA_CURSORS_RC})

  set(ORVANTA_SOURCE ${CMAKE_CURRENT_SOURCE_DIR})
  configure_file(resources/Orvanta.rc.in ${ORVANTA_GENERATED}/Orvanta.rc @ONLY)
  set_source_files_properties(${ORVANTA_GENERATED}/Orvanta.rc PROPERTIES OBJECT_DEPENDS
    "${ORVANTA_TLB};${ORVANTA_RESOURCE_FILES};${ORVANTA_CURSORS_RC};${CMAKE_CURRENT_SOURCE_DIR}/resources/registry/AppID.rgs;${CMAKE_CURRENT_SOURCE_DIR}/resources/registry/Tavlen.rgs")

  add_library(Orvanta SHARED ${ORVANTA_GENERATED}/Orvanta.rc resources/Orvanta.def)
  target_link_libraries(Orvanta PRIVATE ${ORVANTA_LAYER_TARGETS} ${ORVANTA_PLATFORM_LIBS})
  set_target_properties(Orvanta PROPERTIES PREFIX "" OUTPUT_NAME Orvanta)
  # The exports keep their plain names (the .def file), the stdcall suffix dropped.
  target_link_options(Orvanta PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
else()
  message(STATUS "ORVANTA_HOST_ORVANTA not set: Orvanta.dll is not built (it needs the Linux build's orvanta)")
endif()

# The Win32 windows of the platform, made, painted, captured and sent
# messages on a display (the test command runs the Windows tests under
# xvfb-run); with the control's cursors when the build has them.
add_executable(OrvantaWindowTests tests/windows/WindowTests.cpp ${ORVANTA_CURSORS_RC})
target_include_directories(OrvantaWindowTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(OrvantaWindowTests PRIVATE OrvantaPlatform ${ORVANTA_PLATFORM_LIBS} gtest gtest_main)
add_test(NAME windows.Windows COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVANTA_WINE_PREFIX} WINEDEBUG=-all
  wine $<TARGET_FILE:OrvantaWindowTests> --gtest_brief=1)

if(TARGET Orvanta)
  add_test(NAME windows.Scripting COMMAND ${CMAKE_COMMAND}
    -DDLL=$<TARGET_FILE:Orvanta> -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/tests/windows
    -DWORK=${CMAKE_BINARY_DIR}/scripting-tmp -DPREFIX=${ORVANTA_WINE_PREFIX}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/RunScripting.cmake)

  # A native client: the dual interface through widl's header, the type
  # library against the member table, byte-exact arrays.
  set(ORVANTA_IDL_HEADER ${ORVANTA_GENERATED}/OrvantaIdl.h)
  add_custom_command(OUTPUT ${ORVANTA_IDL_HEADER}
    COMMAND ${ORVANTA_WIDL_PROGRAM} --win32 -h -o ${ORVANTA_IDL_HEADER} -I/usr/include/wine/wine/windows ${ORVANTA_IDL}
    DEPENDS ${ORVANTA_IDL} COMMENT "Writing the C++ header of OrvantaLib")
  add_executable(OrvantaNativeClient tests/windows/NativeClient.cpp ${ORVANTA_IDL_HEADER})
  target_include_directories(OrvantaNativeClient PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${ORVANTA_GENERATED})
  target_link_libraries(OrvantaNativeClient PRIVATE ${ORVANTA_LAYER_TARGETS} ${ORVANTA_PLATFORM_LIBS} version gtest gtest_main)
  add_test(NAME windows.NativeClient COMMAND ${CMAKE_COMMAND}
    -DDLL=$<TARGET_FILE:Orvanta> -DCLIENT=$<TARGET_FILE:OrvantaNativeClient>
    -DWORK=${CMAKE_BINARY_DIR}/native-client-tmp -DPREFIX=${ORVANTA_WINE_PREFIX}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/RunNativeClient.cmake)
  # The DLL in the system's ATL as its container, made by its own class
  # factory (nothing registered), on the display of the window tests.
  add_executable(OrvantaContainerTests tests/windows/ContainerTests.cpp ${ORVANTA_IDL_HEADER})
  target_include_directories(OrvantaContainerTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${ORVANTA_GENERATED})
  target_link_libraries(OrvantaContainerTests PRIVATE OrvantaPlatform ${ORVANTA_PLATFORM_LIBS} gtest gtest_main)
  add_dependencies(OrvantaContainerTests Orvanta)
  add_test(NAME windows.Container COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${ORVANTA_WINE_PREFIX} WINEDEBUG=-all
    wine $<TARGET_FILE:OrvantaContainerTests> --gtest_brief=1)
  # Scripts of the Linux build run again with orvanta.exe --progid: the
  # control comes from the DLL, registered with regsvr32 for the run, and is
  # activated in place in Win32 windows (on the display the Windows tests run on).
  # They must print the same.
  set(ORVANTA_PROGID_TESTS)
  foreach(name ${ORVANTA_PROGID_SCRIPTS})
    add_test(NAME windows.cli.progid.${name}
      COMMAND ${CMAKE_COMMAND} -DORVANTA=$<TARGET_FILE:orvanta> -DEMULATOR=wine
              -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/tests/cli/${name}.script -DWORKDIR=${CMAKE_BINARY_DIR}/cli-progid-tmp
              -DPROGID=Orvanta.Tavlen -DSERVER=$<TARGET_FILE:Orvanta> -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/cli/RunScript.cmake)
    set_tests_properties(windows.cli.progid.${name} PROPERTIES ENVIRONMENT "WINEPREFIX=${ORVANTA_WINE_PREFIX};WINEDEBUG=-all")
    list(APPEND ORVANTA_PROGID_TESTS windows.cli.progid.${name})
  endforeach()
  # The tests that register the DLL do it one at a time.
  set_tests_properties(windows.Scripting windows.NativeClient ${ORVANTA_PROGID_TESTS}
    PROPERTIES RESOURCE_LOCK orvanta-registration)
endif()
