# nv_add_test(NAME SOURCES <files> LIBS <targets> [GUI])
# A GoogleTest executable whose main creates a Qt application (tests/support),
# registered with CTest with the environment every test needs.
function(nv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  nv_layer_root(${name})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE nv_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE nv_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} nv_testsupport GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Windows are shown on the small screen they must fit: 1280 x 800 (at scale 2, 1920 x 1200).
  if(T_GUI)
    set(platform "offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/data/screens/laptop-1280x800.json")
  else()
    set(platform "offscreen")
  endif()
  set(environment "QT_QPA_PLATFORM=${platform};QTEST_FUNCTION_TIMEOUT=240000;NV_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};NV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  # The windows speak German whatever the language of the one who runs the tests.
  list(APPEND environment "LANGUAGE=" "LC_MESSAGES=C.UTF-8")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "${environment}")
endfunction()

# nv_add_test_at_scale_2(NAME): runs the test NAME once more with QT_SCALE_FACTOR=2,
# as NAME_scale2, so that the windows are checked on a high-density screen too.
# Call it after NAME's environment is complete: the second run copies it.
function(nv_add_test_at_scale_2 name)
  get_test_property(${name} TIMEOUT timeout)
  get_test_property(${name} LABELS labels)
  get_test_property(${name} ENVIRONMENT environment)
  string(REPLACE "laptop-1280x800.json" "desktop-1920x1200.json" environment "${environment}")
  add_test(NAME ${name}_scale2 COMMAND ${name})
  set_tests_properties(${name}_scale2 PROPERTIES
    TIMEOUT ${timeout}
    ENVIRONMENT "${environment};QT_SCALE_FACTOR=2")
  if(labels)
    set_tests_properties(${name}_scale2 PROPERTIES LABELS "${labels}")
  endif()
endfunction()
