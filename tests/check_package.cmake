cmake_minimum_required(VERSION 3.25)
# Builds the Debian package with dpkg-buildpackage from a copy of the source folder (so the
# source folder gets no build files) and checks it: lintian finds no errors and no warnings on
# the .changes, and hardening-check, where installed, finds the program fully hardened.
# Run with -DSOURCE_DIR=<the source folder> -DBINARY_DIR=<the build folder>; prints "SKIPPED:"
# with the reason when the packaging tools or the build dependencies are missing.

# Finds `program`; without it the check ends here as skipped, naming the package to install.
macro(require_program variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message("SKIPPED: ${program} is not installed (sudo apt-get install ${package})")
    return()
  endif()
endmacro()
require_program(DPKG_BUILDPACKAGE dpkg-buildpackage dpkg-dev)
require_program(DPKG_CHECKBUILDDEPS dpkg-checkbuilddeps dpkg-dev)
require_program(DPKG_DEB dpkg-deb dpkg)
require_program(DH dh debhelper)
require_program(LINTIAN lintian lintian)
find_program(HARDENING_CHECK hardening-check)

# The package is built without its tests, which are the suite this check belongs to.
set(build_options DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${build_options} ${DPKG_CHECKBUILDDEPS}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE met ERROR_VARIABLE unmet)
if(NOT met EQUAL 0)
  message("SKIPPED: the package's build dependencies are missing (sudo apt-get build-dep ./):\n"
          "${unmet}")
  return()
endif()

set(out ${BINARY_DIR}/package-check)
set(tree ${out}/rollbook)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${tree})
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(REMOVE_ITEM entries .git build)
list(FILTER entries EXCLUDE REGEX "^obj-")
foreach(entry IN LISTS entries)
  file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${tree})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${build_options}
                        ${DPKG_BUILDPACKAGE} -us -uc -b
                WORKING_DIRECTORY ${tree} RESULT_VARIABLE built OUTPUT_VARIABLE said
                ERROR_VARIABLE said)
file(GLOB changes ${out}/*.changes)
if(NOT built EQUAL 0 OR NOT changes)
  message(FATAL_ERROR "dpkg-buildpackage made no package:\n${said}")
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${changes}
                RESULT_VARIABLE checked OUTPUT_VARIABLE said ERROR_VARIABLE said)
# Lintian's warning about running as root is about itself, not the package.
string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" said "${said}")
if(NOT checked EQUAL 0 OR said MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian finds fault with ${changes}:\n${said}")
endif()
message("${changes}: lintian finds no errors and no warnings\n${said}")

# What a user reads comes with the program: the README, the manual pages (the user file's
# layout among them) and the bash completion.
file(GLOB package ${out}/rollbook_*.deb)
execute_process(COMMAND ${DPKG_DEB} -c ${package} OUTPUT_VARIABLE contents
                COMMAND_ERROR_IS_FATAL ANY)
foreach(expected IN ITEMS "usr/share/doc/rollbook/README.md(.gz)?\n"
                          "usr/share/man/man1/rollbook.1.gz\n"
                          "usr/share/man/man5/rollbook-userfile.5.gz\n"
                          "usr/share/bash-completion/completions/rollbook\n")
  if(NOT contents MATCHES "${expected}")
    message(FATAL_ERROR "the package lacks ${expected}:\n${contents}")
  endif()
endforeach()

if(NOT HARDENING_CHECK)
  message("hardening-check is not installed (sudo apt-get install devscripts): not checked")
  return()
endif()
file(GLOB package ${out}/rollbook_*.deb)
execute_process(COMMAND ${DPKG_DEB} -x ${package} ${out}/installed COMMAND_ERROR_IS_FATAL ANY)
# PIE, stack protector, fortify, read-only relocations and immediate binding; control-flow
# protection is not among the flags of Debian 12's dpkg-buildflags.
foreach(program IN ITEMS ${out}/installed/usr/bin/rollbook
                         ${out}/installed/usr/bin/rollbook-sample-users)
  execute_process(COMMAND ${HARDENING_CHECK} --nocfprotection ${program}
                  RESULT_VARIABLE hardened OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT hardened EQUAL 0)
    message(FATAL_ERROR "hardening-check finds ${program} not fully hardened:\n${said}")
  endif()
  message("${said}")
endforeach()
