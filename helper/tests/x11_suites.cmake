# The suites that run quillfern on a real X11 desktop (included when quillfern is the X11 build): each test program brings up a private
# display (Xvfb, openbox, a session bus, the accessibility bus) through x11_support, and drives
# our own test applications on it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QF_TEST_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(QF_TEST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(QF_TEST_X11 REQUIRED IMPORTED_TARGET x11 xtst xrandr)

# The test applications are C: the GTK window every suite drives and a stand-in screen locker.
add_executable(qf_gtk_target helper/tests/x11_apps/gtk_target.c)
target_link_libraries(qf_gtk_target PRIVATE PkgConfig::QF_TEST_GTK3)
add_executable(qf_screensaver_standin helper/tests/x11_apps/screensaver_standin.c)
target_link_libraries(qf_screensaver_standin PRIVATE PkgConfig::QF_TEST_GIO)
# A GTK 4 window, where GTK 4 is installed: its tree and extents read differently from GTK 3's.
pkg_check_modules(QF_TEST_GTK4 IMPORTED_TARGET gtk4)
if(QF_TEST_GTK4_FOUND)
  add_executable(qf_gtk4_target helper/tests/x11_apps/gtk4_target.c)
  target_link_libraries(qf_gtk4_target PRIVATE PkgConfig::QF_TEST_GTK4)
endif()

file(GLOB QF_X11_SUPPORT_SOURCES CONFIGURE_DEPENDS helper/tests/x11_support/*.cpp)
add_library(quillfern_x11_test_support STATIC ${QF_X11_SUPPORT_SOURCES})
target_include_directories(quillfern_x11_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/helper/tests)
target_link_libraries(quillfern_x11_test_support PUBLIC PkgConfig::QF_TEST_X11 GTest::gtest qf_json)
target_compile_definitions(quillfern_x11_test_support PUBLIC
  QF_X11_QUILLFERN="$<TARGET_FILE:quillfern>"
  QF_GTK_TARGET="$<TARGET_FILE:qf_gtk_target>"
  QF_SCREENSAVER_STANDIN="$<TARGET_FILE:qf_screensaver_standin>")
if(TARGET qf_gtk4_target)
  target_compile_definitions(quillfern_x11_test_support PUBLIC
    QF_GTK4_TARGET="$<TARGET_FILE:qf_gtk4_target>")
endif()

file(GLOB QF_X11_TEST_SOURCES CONFIGURE_DEPENDS helper/tests/x11_*_test.cpp)
foreach(test_source ${QF_X11_TEST_SOURCES})
  get_filename_component(test_name ${test_source} NAME_WE)
  add_executable(${test_name} ${test_source})
  # Suites of the platform's own functions call them in the test process; the others speak
  # to `quillfern`, which is the X11 build here.
  # The core and the platform call each other (the platform the refusal details, the core the
  # clock), and a suite pulls objects from both in any order (GoogleTest's own references can
  # pull a core object): the linker reads them as a group, after everything else.
  target_link_libraries(${test_name} PRIVATE quillfern_x11_test_support GTest::gtest_main
    GTest::gtest -Wl,--start-group quillfern_core quillfern_platform_x11 -Wl,--end-group)
  add_dependencies(${test_name} quillfern qf_gtk_target qf_screensaver_standin)
  # Each case is its own process, so each brings up (and ends) its own display.
  gtest_discover_tests(${test_name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS x11)
endforeach()

# The demo's session on its own private display: the click through a binding presses the
# button, the click after the window moved is refused, the typed text reads back, the password
# field is refused and the menu command reaches the application, each as the application
# itself reports it.
# (A pass pattern makes CTest ignore the exit status, so the session's own end is matched too.)
add_test(NAME x11_demo_session
  COMMAND sh -c "\"$0\" \"$1\" \"$2\" && echo 'the demo session ended well'"
          ${CMAKE_CURRENT_SOURCE_DIR}/demo/x11/run.sh $<TARGET_FILE:quillfern> $<TARGET_FILE:qf_gtk_target>)
set_tests_properties(x11_demo_session PROPERTIES TIMEOUT 180 LABELS x11
  PASS_REGULAR_EXPRESSION "app    button pressed 1.*foreground_changed.*\"text\":\"Hello from quillfern\".*a11y_unavailable.*app    menu command: reset.*the demo session ended well")

# The executable a host ships needs only the run-time packages the guide lists; a program
# that needs another library (xdotool's libxdo) is caught. A sanitizer build links its
# runtime, which no host ships.
if(NOT QF_SANITIZE)
  add_test(NAME package_linux_runtime_libraries
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/package-linux.sh --check $<TARGET_FILE:quillfern>)
  find_program(QF_XDOTOOL xdotool)
  if(QF_XDOTOOL)
    add_test(NAME package_linux_refuses_unlisted_library
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/package-linux.sh --check ${QF_XDOTOOL})
    set_tests_properties(package_linux_refuses_unlisted_library PROPERTIES
      PASS_REGULAR_EXPRESSION "libxdo[^\n]*comes from libxdo3, which the run-time packages do not list")
  endif()
endif()
