# Fails if the ThreadSanitizer stage would run a Qt Test executable. Qt Test's
# watchdog thread ends at the close of every Qt Test run, and ThreadSanitizer
# now and then reports its end as a race with whatever the main thread frees
# next (operator delete in QTest::qRun, QWaitCondition's destructor, ...):
# a report in Qt Test that fails the run whatever the test did, and that no
# suppression can cover without also covering every test function run from
# QTest::qRun. So the tests run under ThreadSanitizer are GoogleTest or plain
# programs, and a Qt Test is kept out of the stage in CMakePresets.json.
#   cmake -DCTEST=<ctest> -DSOURCE_DIR=<source tree> -P check_no_qt_test.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CTEST} --preset tsan --show-only=json-v1
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest --preset tsan --show-only=json-v1 failed (${rc})")
endif()

string(JSON count LENGTH "${listing}" tests)
set(checked "")
set(found "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  string(JSON program ERROR_VARIABLE no_command GET "${listing}" tests ${i} command 0)
  if(no_command OR NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
    continue()
  endif()
  if(NOT program IN_LIST checked)
    list(APPEND checked "${program}")
    # The name of a library a program needs is in its dynamic section's
    # strings, as plain text.
    file(STRINGS "${program}" needs REGEX "^libQt6Test\\.so" LIMIT_COUNT 1)
    if(needs)
      list(APPEND qt_tests "${program}")
    endif()
  endif()
  if(program IN_LIST qt_tests)
    list(APPEND found "${name} (${program})")
  endif()
endforeach()

list(LENGTH checked programs)
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "Qt Test programs in the ThreadSanitizer stage:\n  ${found}\n"
    "Write them with GoogleTest (a QGuiApplication where they need Qt Gui), or keep them out "
    "of the tsan test preset.")
endif()
message(STATUS "${count} tests of ${programs} programs, none of them a Qt Test")
