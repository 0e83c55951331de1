cmake_minimum_required(VERSION 3.25)
# Builds the Debian package of the build folder and checks it with lintian: no errors and no
# warnings. Run with -DBINARY_DIR=<the build folder>; prints "SKIPPED:" when lintian is missing.
find_program(LINTIAN lintian)
# The cpack beside the cmake that runs this script.
get_filename_component(cmake_folder ${CMAKE_COMMAND} DIRECTORY)
find_program(CPACK cpack HINTS ${cmake_folder} NO_DEFAULT_PATH REQUIRED)
if(NOT LINTIAN)
  message("SKIPPED: lintian is not installed (sudo apt-get install lintian)")
  return()
endif()

set(out ${BINARY_DIR}/package-check)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${out}
                RESULT_VARIABLE built OUTPUT_VARIABLE cpack_output ERROR_VARIABLE cpack_output)
file(GLOB packages ${out}/*.deb)
if(NOT built EQUAL 0 OR NOT packages)
  message(FATAL_ERROR "cpack made no package:\n${cpack_output}")
endif()

foreach(package IN LISTS packages)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${package}
                  RESULT_VARIABLE checked OUTPUT_VARIABLE said ERROR_VARIABLE said)
  # Lintian's warning about running as root is about itself, not the package.
  string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" said "${said}")
  if(NOT checked EQUAL 0 OR said MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian finds fault with ${package}:\n${said}")
  endif()
  message("${package}: lintian finds no errors and no warnings\n${said}")
endforeach()
