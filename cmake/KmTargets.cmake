# km_test(name [LABELS label...] SOURCES ... LIBS ...): a GoogleTest program whose cases CTest runs
# one by one, each carrying the program's labels (unit when none is given):
#   unit      one layer's code, without a host
#   host      the built bundle or the test host's pieces, driven as a DAW would
#   editor    the graphics layer and the editor's controls
#   scenario  conversations of speech through a group of instances of the bundle
#   threads   the program starts threads: std::thread, a ServiceWorker, a Timer, plug-in instances
#             (each runs its update worker, and its idle timer where no run loop is offered),
#             members processing on threads of their own. A program that does carries it beside its
#             other label: ThreadSanitizer runs these.
#   waits     the program's tests mostly wait (on a silent server, an update worker's start delay):
#             scripts/run-tests runs them beside the others instead of in a CPU's place.
# CI's sanitizer passes run unit, host and editor under AddressSanitizer and
# UndefinedBehaviorSanitizer, and threads under ThreadSanitizer. Under Wine a whole program is one
# test (see below).
#
# KM_TEST_LABELS, a regular expression as for `ctest -L`: when set, only the programs with a label
# that matches it are built with the project and have their cases known to CTest (a sanitizer build
# builds only what it runs); the others stay buildable by name.
set(KM_TEST_LABELS "" CACHE STRING "Only the test programs with a label matching this")

function(km_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(selected TRUE)
  if(KM_TEST_LABELS)
    set(selected FALSE)
    foreach(label IN LISTS T_LABELS)
      if(label MATCHES "${KM_TEST_LABELS}")
        set(selected TRUE)
      endif()
    endforeach()
  endif()
  if(selected)
    add_executable(${name} ${T_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT selected)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under Wine a program takes most of a second to start: the whole program is one test, not one
    # start per case (`ctest -R <program>`, then --gtest_filter for a single case).
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 900)
    return()
  endif()
  # Instances made by tests run their update worker: give them a data folder of the build's own in
  # which update checks are switched off, so no test ever reaches for the network.
  set(data ${CMAKE_BINARY_DIR}/test-data)
  file(WRITE ${data}/Morvathine/updates-off "")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT 300 ENVIRONMENT XDG_DATA_HOME=${data})
  # The labels go on once the cases are known: gtest_discover_tests would pass a list as separate
  # words.
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels} "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()

# The system headers of a platform define macros named like ordinary words (<windows.h> turns
# DrawText into DrawTextA and picks its character set by what came first; X11 defines None, Bool,
# Always): a platform's own file (`_win.cpp`, `_linux.cpp`) is compiled alone, outside the batches
# of a unity build. Called once, after every target is defined.
function(km_unbatch_platform_files dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    list(FILTER sources INCLUDE REGEX "_(win|linux)\\.cpp$")
    list(TRANSFORM sources PREPEND "${sourceDir}/" REGEX "^[^/]")
    if(sources)
      set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    km_unbatch_platform_files(${sub})
  endforeach()
endfunction()
