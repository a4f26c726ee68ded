# cmake -DSESSION=<capi_session> -DZOR_CLI=<zor-cli> -DBENCH=<bench file> -DDIR=<scratch folder> -P CapiSessionTest.cmake
# zor-cli measures four points on the bench; the C program's session measures four on the same bench, and
# the form's CSV of its points must equal zor-cli's byte for byte.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/state" "${DIR}/config")
set(ENV{XDG_STATE_HOME} "${DIR}/state")
set(ENV{XDG_CONFIG_HOME} "${DIR}/config")
execute_process(COMMAND "${ZOR_CLI}" measure --simulate=${BENCH} --interval 0.3 --points 4 --no-journal
                        -o "${DIR}/cli.csv" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zor-cli measure failed (${failed})")
endif()
execute_process(COMMAND "${SESSION}" "${BENCH}" "${DIR}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "capi_session failed (${failed})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DIR}/session.csv" "${DIR}/cli.csv" RESULT_VARIABLE differ)
if(differ)
  file(READ "${DIR}/session.csv" session)
  file(READ "${DIR}/cli.csv" cli)
  message(FATAL_ERROR "the session's points differ from zor-cli's:\n${session}\n---\n${cli}")
endif()
