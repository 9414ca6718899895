# Replays a session script through swarm-trace and compares what it prints,
# byte for byte, with the expected files beside the script:
#   NAME.out   standard output (or NAME.sha256, the SHA-256 of it, for long runs)
#   NAME.err   standard error, when the script expects refusals
#   NAME.rc    exit status, when it is not 0
# Called with -DTRACE=<swarm-trace> -DSCRIPT=<dir>/NAME.trace
cmake_path(REMOVE_EXTENSION SCRIPT LAST_ONLY OUTPUT_VARIABLE stem)
execute_process(COMMAND ${TRACE} INPUT_FILE ${SCRIPT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)

set(expected_rc 0)
if(EXISTS ${stem}.rc)
  file(STRINGS ${stem}.rc expected_rc)
endif()
if(NOT rc STREQUAL expected_rc)
  message(FATAL_ERROR "exit status ${rc}, expected ${expected_rc}\n${err}")
endif()

if(EXISTS ${stem}.sha256)
  file(STRINGS ${stem}.sha256 expected_hash)
  string(SHA256 hash "${out}")
  if(NOT hash STREQUAL expected_hash)
    message(FATAL_ERROR "output hash ${hash}, expected ${expected_hash}")
  endif()
else()
  file(READ ${stem}.out expected_out)
  if(NOT out STREQUAL expected_out)
    # Into the build tree: a test runs in its folder's build directory.
    cmake_path(GET stem FILENAME name)
    set(actual ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual)
    file(WRITE ${actual} "${out}")
    message(FATAL_ERROR "output differs; see ${actual}")
  endif()
endif()

set(expected_err "")
if(EXISTS ${stem}.err)
  file(READ ${stem}.err expected_err)
endif()
if(NOT err STREQUAL expected_err)
  message(FATAL_ERROR "standard error differs:\n${err}\nexpected:\n${expected_err}")
endif()
