# Runs `velquor --data-dir DATA_DIR --script SCRIPT` and checks that it exits 0 and that its
# output holds the lines of EXPECTED, in that order (other lines may come between them).
foreach(var VELQUOR SCRIPT EXPECTED DATA_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunScript.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${DATA_DIR})
file(MAKE_DIRECTORY ${DATA_DIR})
execute_process(
  COMMAND ${VELQUOR} --data-dir ${DATA_DIR} --script ${SCRIPT}
  INPUT_FILE /dev/null
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 60)
file(REMOVE_RECURSE ${DATA_DIR})
message("${output}")
if(errors)
  message("stderr:\n${errors}")
endif()
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "velquor exited with ${status}")
endif()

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
