cmake_minimum_required(VERSION 3.25)
# Checks every manual page in a folder with mandoc's linter, down to its style remarks. Run with
# -DMANUAL_FOLDER=<the folder of the pages>; prints "SKIPPED:" when mandoc is missing.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message("SKIPPED: mandoc is not installed (sudo apt-get install mandoc)")
  return()
endif()
file(GLOB pages ${MANUAL_FOLDER}/*.[1-8])
if(NOT pages)
  message(FATAL_ERROR "no manual page in ${MANUAL_FOLDER}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND ${MANDOC} -Tlint -Wstyle ${page}
                  RESULT_VARIABLE checked OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT checked EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "mandoc -Tlint finds fault with ${page}:\n${said}")
  endif()
endforeach()
