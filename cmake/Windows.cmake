# The Windows build (cross-compiled with cmake/mingw-i686.cmake): the portable
# layers over the Windows backend of platform/, the test suite of the
# portable code as one program run by Wine.

# GoogleTest from the sources Debian ships, built with the cross compiler.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()

# Tests that exercise what only the Linux backend has (the codec libraries
# used directly, POSIX files, FIFOs and devices, shared-library layering,
# the scripting host run as a child process, the registry file). On Windows
# the registry is the system's: regsvr32 and the scripting tests cover it.
set(ORVANTA_LINUX_ONLY_TESTS
  tests/platform/CodecTests.cpp
  tests/platform/FilesTests.cpp
  tests/engine/ImageFilesTests.cpp
  tests/engine/ImageFileStreamsTests.cpp
  tests/LayeringTests.cpp
  tests/cli/CommandLineTests.cpp
  tests/control/ModuleRegistryTests.cpp)
file(GLOB_RECURSE ORVANTA_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
foreach(linuxOnly ${ORVANTA_LINUX_ONLY_TESTS})
  list(REMOVE_ITEM ORVANTA_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${linuxOnly})
endforeach()

add_executable(OrvantaTests ${ORVANTA_TEST_SOURCES} hosts/cli/Script.cpp)
target_link_libraries(OrvantaTests PRIVATE ${ORVANTA_LAYER_TARGETS} ${ORVANTA_PLATFORM_LIBS} gtest gtest_main)
target_include_directories(OrvantaTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(OrvantaTests PRIVATE ORVANTA_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")

# One Wine process for the whole suite: starting Wine per test would cost
# more than the tests. The prefix lives in the build folder.
add_test(NAME windows.OrvantaTests COMMAND ${CMAKE_COMMAND} -E env
  WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
  ORVANTA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp
  wine $<TARGET_FILE:OrvantaTests> --gtest_brief=1)
