# Fails if the machine code of LIBRARY holds any fused multiply-add: every
# multiply and add of the model and of the renderer must round on its own, on
# every instruction set their vector code is compiled for (some of which have
# FMA). EXPECT names an instruction that the library's vector code must hold,
# to show the right code was read.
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
string(REGEX MATCHALL "${EXPECT}" expected "${code}")
if(NOT expected)
  message(FATAL_ERROR "no ${EXPECT} in ${LIBRARY}: is this the right library?")
endif()
