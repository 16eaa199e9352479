# Draws and packs the assets twice in fresh folders and fails unless the two
# datafiles are byte for byte the same: the pictures must not depend on time,
# memory layout or anything else that changes between builds.
foreach(run a b)
  set(dir ${WORK}/${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/pictures)
  execute_process(COMMAND ${MKASSETS} ${dir}/pictures RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "mkassets failed in run ${run}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DDAT=${DAT} -DCLEAR=${CLEAR} -DDIR=${dir}/pictures -DOUT=${dir}/sivrel2.dat
                          -P ${PACK}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "packing failed in run ${run}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/sivrel2.dat ${WORK}/b/sivrel2.dat
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two builds of sivrel2.dat differ")
endif()
file(SHA256 ${WORK}/a/sivrel2.dat sum)
message(STATUS "sivrel2.dat is reproducible, sha256 ${sum}")
