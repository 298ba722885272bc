# Runs `velquor --data-dir DATA_DIR [ARGS] --script SCRIPT` and checks that it exits 0 and that
# its output holds the lines of EXPECTED, in that order (other lines may come between them).
# With NEXT_SCRIPT the app is started again on the same data directory with that script, and the
# two outputs are checked as one. ARGS is a space-separated list of device options.
foreach(var VELQUOR SCRIPT EXPECTED DATA_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunScript.cmake needs -D${var}=...")
  endif()
endforeach()
separate_arguments(device_args UNIX_COMMAND "${ARGS}")

file(REMOVE_RECURSE ${DATA_DIR})
file(MAKE_DIRECTORY ${DATA_DIR})
set(output "")
set(scripts ${SCRIPT})
if(NEXT_SCRIPT)
  list(APPEND scripts ${NEXT_SCRIPT})
endif()
foreach(script IN LISTS scripts)
  execute_process(
    COMMAND ${VELQUOR} --data-dir ${DATA_DIR} ${device_args} --script ${script}
    INPUT_FILE /dev/null
    RESULT_VARIABLE status
    OUTPUT_VARIABLE run_output
    ERROR_VARIABLE errors
    TIMEOUT 60)
  string(APPEND output "${run_output}")
  if(errors)
    message("stderr:\n${errors}")
  endif()
  if(NOT status STREQUAL "0")
    file(REMOVE_RECURSE ${DATA_DIR})
    message("${output}")
    message(FATAL_ERROR "velquor exited with ${status} running ${script}")
  endif()
endforeach()
file(REMOVE_RECURSE ${DATA_DIR})
message("${output}")

# Whole lines only: each expected line must stand between two newlines.
set(rest "\n${output}")
file(STRINGS ${EXPECTED} expected_lines)
foreach(line IN LISTS expected_lines)
  string(FIND "${rest}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the output (in this order): ${line}")
  endif()
  string(LENGTH "\n${line}" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
