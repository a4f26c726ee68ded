# cmake -DPROGRAM=<zor-cli> -DOUTPUT=<file> -P WriteCompletion.cmake
# The completion is written in the C locale: it holds no texts, and the build must not depend on the
# language of whoever runs it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 "${PROGRAM}" completion bash
  OUTPUT_FILE "${OUTPUT}.new" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "${PROGRAM} completion bash failed: ${failed}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
