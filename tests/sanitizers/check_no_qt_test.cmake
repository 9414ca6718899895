# Fails if the ThreadSanitizer stage would run a Qt Test executable. Qt Test's
# watchdog thread ends at the close of every Qt Test run, and ThreadSanitizer
# now and then reports its end as a race with whatever the main thread frees
# next (operator delete in QTest::qRun, QWaitCondition's destructor, ...):
# a report in Qt Test that fails the run whatever the test did, and that no
# suppression can cover without also covering every test function run from
# QTest::qRun. So the tests run under ThreadSanitizer are GoogleTest or plain
# programs, and a Qt Test is kept out of the stage in CMakePresets.json.
# The other way round, a test kept out by name must be a Qt Test: one that
# is rewritten with GoogleTest comes back into the stage.
#   cmake -DCTEST=<ctest> -DSOURCE_DIR=<source tree> -DBUILD_DIR=<its build>
#         -P check_no_qt_test.cmake
cmake_minimum_required(VERSION 3.25)

# list_tests(VAR ARGS...): the JSON of ctest --show-only with ARGS.
function(list_tests var)
  execute_process(COMMAND ${CTEST} ${ARGN} --show-only=json-v1
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest ${ARGN} --show-only=json-v1 failed (${rc})")
  endif()
  set(${var} "${listing}" PARENT_SCOPE)
endfunction()

# The name of a library a program needs is in its dynamic section's
# strings, as plain text.
function(is_qt_test var program)
  set(${var} FALSE PARENT_SCOPE)
  if(EXISTS "${program}" AND NOT IS_DIRECTORY "${program}")
    file(STRINGS "${program}" needs REGEX "^libQt6Test\\.so" LIMIT_COUNT 1)
    if(needs)
      set(${var} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

list_tests(listing --preset tsan)
list_tests(everything --test-dir ${BUILD_DIR})

string(JSON count LENGTH "${listing}" tests)
set(checked "")
set(found "")
set(staged "")
set(qt_tests "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  list(APPEND staged "${name}")
  string(JSON program ERROR_VARIABLE no_command GET "${listing}" tests ${i} command 0)
  if(no_command)
    continue()
  endif()
  if(NOT program IN_LIST checked)
    list(APPEND checked "${program}")
    is_qt_test(qt "${program}")
    if(qt)
      list(APPEND qt_tests "${program}")
    endif()
  endif()
  if(program IN_LIST qt_tests)
    list(APPEND found "${name} (${program})")
  endif()
endforeach()

# The programs of this build that the stage leaves out, but for their labels
# (a window, the package) or for being a Qt Test.
string(JSON all LENGTH "${everything}" tests)
math(EXPR last "${all} - 1")
set(needless "")
foreach(i RANGE ${last})
  string(JSON name GET "${everything}" tests ${i} name)
  if(name IN_LIST staged)
    continue()
  endif()
  string(JSON properties ERROR_VARIABLE none GET "${everything}" tests ${i} properties)
  set(labels "")
  if(NOT none)
    string(JSON n LENGTH "${properties}")
    math(EXPR p_last "${n} - 1")
    foreach(p RANGE ${p_last})
      string(JSON property GET "${properties}" ${p} name)
      if(property STREQUAL "LABELS")
        string(JSON labels GET "${properties}" ${p} value)
      endif()
    endforeach()
  endif()
  if(labels MATCHES "\"(gui|x11|package)\"")
    continue()
  endif()
  # Only a program of this build has anything for ThreadSanitizer to see.
  string(JSON program ERROR_VARIABLE no_command GET "${everything}" tests ${i} command 0)
  cmake_path(IS_PREFIX BUILD_DIR "${program}" NORMALIZE built)
  if(no_command OR NOT built)
    continue()
  endif()
  is_qt_test(qt "${program}")
  if(NOT qt)
    list(APPEND needless "${name}")
  endif()
endforeach()
if(needless)
  list(JOIN needless "\n  " needless)
  message(FATAL_ERROR "Kept out of the ThreadSanitizer stage, but no Qt Test:\n  ${needless}\n"
    "Take them out of the tsan test preset's exclusions.")
endif()

list(LENGTH checked programs)
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "Qt Test programs in the ThreadSanitizer stage:\n  ${found}\n"
    "Write them with GoogleTest (a QGuiApplication where they need Qt Gui), or keep them out "
    "of the tsan test preset.")
endif()
message(STATUS "${count} tests of ${programs} programs, none of them a Qt Test")
