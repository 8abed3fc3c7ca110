# km_test(name LABEL unit|host|editor|scenario SOURCES ... LIBS ...): a GoogleTest program whose
# cases CTest runs one by one. The sanitizer pass of CI runs the labels unit and host.
function(km_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Instances made by tests run their update worker: give them a data folder of the build's own in
  # which update checks are switched off, so no test ever reaches for the network.
  set(data ${CMAKE_BINARY_DIR}/test-data)
  file(WRITE ${data}/Morvathine/updates-off "")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${T_LABEL} ENVIRONMENT XDG_DATA_HOME=${data})
endfunction()
