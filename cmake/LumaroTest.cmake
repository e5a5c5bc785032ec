# lumaro_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable, linked with the common test main, discovered by CTest.
function(lumaro_add_test)
  if(NOT LUMARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE lumaro_testmain ${T_LIBS})
  # Readable failure output for Qt values in every test.
  target_compile_options(${T_NAME} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/Printers.h)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A test that talks to a controller over a pseudo-terminal (the simulator with the
  # whole program, or the controller end the test plays) keeps the protocol's time on
  # two threads of work at once, the program's and the controller's: CTest counts it
  # as two of its jobs, so that `ctest -j N` on N/2 cores does not run more such work
  # than there are cores. (Their processes also raise their priority, see
  # tests/support/ProtocolTime.h.)
  set(processors 1)
  if(lumaro_program_rig IN_LIST T_LIBS OR lumaro_test_pty IN_LIST T_LIBS)
    set(processors 2)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} PROCESSORS ${processors}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMARO_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
