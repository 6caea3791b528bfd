# Runs channelgen on input it must refuse and checks the refusal: a non-zero exit, a message that
# starts with EXPECT on stderr, and no generated source left, not even one from an earlier run.
#
#   cmake -DTOOL=... -DINPUT=... -DID=... -DOUTPUT=... -DEXPECT=... -P CheckRefusal.cmake
file(WRITE "${OUTPUT}" "// an earlier, good run\n")
execute_process(
  COMMAND "${TOOL}" "${INPUT}" "${ID}" "${OUTPUT}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "channelgen accepted ${INPUT}")
endif()
string(FIND "${err}" "${EXPECT}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "expected a message starting with\n  ${EXPECT}\ngot\n  ${err}")
endif()
if(EXISTS "${OUTPUT}")
  message(FATAL_ERROR "channelgen left ${OUTPUT} behind")
endif()
