# cmake -DWALK=<capi_walk> -DZOR_CLI=<zor-cli> -DBENCH=<bench file> -DDIR=<scratch folder> -P CapiWalkTest.cmake
# zor-cli measures a run into its journal; the C program walks every group, saves a record, writes its CSV
# and recovers the run; zor-cli's export of that record and its CSV of the run must equal them byte for byte.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/state" "${DIR}/config")
set(ENV{XDG_STATE_HOME} "${DIR}/state")
set(ENV{XDG_CONFIG_HOME} "${DIR}/config")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed (${failed}): ${ARGN}")
  endif()
endfunction()

function(same_bytes a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DIR}/${a}" "${DIR}/${b}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

run("${ZOR_CLI}" measure --simulate=${BENCH} --interval 0.1 --points 5 -o "${DIR}/measured.csv")
run("${WALK}" "${BENCH}" "${DIR}" "${DIR}/state/Zor/journal.sqlite3")
run("${ZOR_CLI}" export "${DIR}/saved.kelzord" --channels 1,2,5,6 -o "${DIR}/exported.csv")
same_bytes(saved.csv exported.csv)
same_bytes(recovered.csv measured.csv)
