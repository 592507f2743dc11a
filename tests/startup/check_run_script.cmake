# scripts/run.sh on a machine without a display: one sentence on how to run
# TAMRIS, exit status 1, and no set-up or build started before it.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND bash ${RUN_SCRIPT} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)

set(expected "TAMRIS is a desktop program: run it in a desktop session, over ssh with X forwarding (ssh -X), or under xvfb-run for a look.\n")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "run.sh without a display ended with status '${status}', not 1\n${out}${err}")
endif()
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "run.sh without a display said:\n${err}\ninstead of:\n${expected}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "run.sh without a display started work before stopping:\n${out}")
endif()
