cmake_minimum_required(VERSION 3.25)
# Checks the manual page with mandoc's linter, down to its style remarks. Run with
# -DMANUAL_PAGE=<the page>; prints "SKIPPED:" when mandoc is missing.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message("SKIPPED: mandoc is not installed (sudo apt-get install mandoc)")
  return()
endif()
execute_process(COMMAND ${MANDOC} -Tlint -Wstyle ${MANUAL_PAGE}
                RESULT_VARIABLE checked OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT checked EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint finds fault with ${MANUAL_PAGE}:\n${said}")
endif()
