# Fails if the machine code of LIBRARY holds any fused multiply-add: every
# multiply and add of the model must round on its own, on every instruction
# set the pass is compiled for (some of which have FMA).
execute_process(COMMAND objdump -d --no-show-raw-insn ${LIBRARY}
  OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "vfn?m(add|sub|addsub|subadd)[0-9][0-9][0-9][a-z]+" fused "${code}")
if(fused)
  list(REMOVE_DUPLICATES fused)
  message(FATAL_ERROR "fused multiply-add in ${LIBRARY}: ${fused}")
endif()
string(REGEX MATCHALL "vsqrtpd" sqrt "${code}")
if(NOT sqrt)
  message(FATAL_ERROR "no vector square root in ${LIBRARY}: is this the model's code?")
endif()
