# Runs the dump tool on a sample and compares its listing with the expected text.
execute_process(COMMAND ${SQDUMP} -g ${SAMPLE} OUTPUT_VARIABLE out RESULT_VARIABLE rc
                WORKING_DIRECTORY ${WORKDIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqdump failed: ${rc}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${WORKDIR}/dump_sample.actual "${out}")
  message(FATAL_ERROR "listing differs from ${EXPECTED}; see ${WORKDIR}/dump_sample.actual")
endif()
