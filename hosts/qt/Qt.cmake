# The Qt host on Linux: OrvantaWidget (the control in a QWidget), Orvanta
# Studio on it, their tests and the drag benchmark. Included by the top-level
# CMakeLists.txt when Qt 6 is found.
set(CMAKE_AUTOMOC ON)
set(ORVANTA_QT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/hosts/qt)

# The widget and its clipboard. The control's own cursor drawings are
# compiled in as Qt resources.
add_library(OrvantaWidget STATIC
  ${ORVANTA_QT_DIR}/OrvantaWidget.cpp ${ORVANTA_QT_DIR}/OrvantaWidget.h
  ${ORVANTA_QT_DIR}/QtClipboard.cpp ${ORVANTA_QT_DIR}/QtClipboard.h)
target_link_libraries(OrvantaWidget PUBLIC OrvantaInternal Qt6::Widgets)
file(GLOB ORVANTA_CURSOR_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/cursors/*.cursor)
qt_add_resources(OrvantaWidget orvanta_cursors PREFIX /orvanta/cursors
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources/cursors FILES ${ORVANTA_CURSOR_FILES})

# Orvanta Studio: a library of its windows, for the program and its tests.
file(GLOB ORVANTA_STUDIO_SOURCES CONFIGURE_DEPENDS ${ORVANTA_QT_DIR}/studio/*.cpp ${ORVANTA_QT_DIR}/studio/*.h)
list(FILTER ORVANTA_STUDIO_SOURCES EXCLUDE REGEX "/studio/Main\\.cpp$")
add_library(OrvantaStudio STATIC ${ORVANTA_STUDIO_SOURCES})
target_link_libraries(OrvantaStudio PUBLIC OrvantaWidget)
add_executable(orvanta-studio ${ORVANTA_QT_DIR}/studio/Main.cpp)
target_link_libraries(orvanta-studio PRIVATE OrvantaStudio)

# The tests drive real windows on an X display: scripts/test.sh runs the
# label "qt" under xvfb-run; without a display the test program starts one
# for itself. They share the display's clipboard and pointer grab, so they
# run one at a time.
file(GLOB ORVANTA_QT_TEST_SOURCES CONFIGURE_DEPENDS ${ORVANTA_QT_DIR}/tests/*.cpp)
add_executable(OrvantaQtTests ${ORVANTA_QT_TEST_SOURCES})
target_link_libraries(OrvantaQtTests PRIVATE OrvantaStudio Qt6::Test GTest::gtest)
target_compile_definitions(OrvantaQtTests PRIVATE ORVANTA_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ORVANTA_STUDIO="$<TARGET_FILE:orvanta-studio>")
add_dependencies(OrvantaQtTests orvanta-studio)
gtest_discover_tests(OrvantaQtTests DISCOVERY_MODE PRE_TEST TEST_PREFIX qt.
  PROPERTIES LABELS qt RESOURCE_LOCK x-display
             ENVIRONMENT "ORVANTA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/test-tmp/qt")

if(ORVANTA_BENCH)
  # Frames per second of a rectangle drag in a 1920 x 1080 widget over the photo.
  add_executable(orvanta-qt-bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/qt/DragBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/bench/Photo.cpp)
  target_link_libraries(orvanta-qt-bench PRIVATE OrvantaWidget Qt6::Test benchmark::benchmark)
endif()
