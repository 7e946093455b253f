# nv_add_test(NAME SOURCES <files> LIBS <targets> [GUI])
# A GoogleTest executable whose main creates a Qt application (tests/support),
# registered with CTest with the environment every test needs.
function(nv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE nv_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE nv_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} nv_testsupport GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=240000;NV_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};NV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
