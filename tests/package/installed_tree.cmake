# The install step, as the package has it: installed into a scratch prefix,
# the tree must hold the demo module beside the datafile, and sivrel run
# there from an empty folder without a module must name that demo as the one
# it plays; the documentation must be the user's, every link and picture in it
# found in the tree, the README without the steps of working from a clone.
#   cmake -DBUILD=build-dir -DWORK=DIR -P installed_tree.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty)
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()

foreach(file share/sivrel/quorvela2.mod share/sivrel/sivrel2.dat share/doc/sivrel/copyright)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install step leaves out ${file}")
  endif()
endforeach()

# No display: sivrel names the module it would show, then stops (status 1).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${prefix}/bin/sivrel
                WORKING_DIRECTORY ${WORK}/empty ERROR_VARIABLE err OUTPUT_QUIET RESULT_VARIABLE status)
string(FIND "${err}" "playing the demo ${prefix}/share/sivrel/quorvela2.mod" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed sivrel does not say it plays the installed demo:\n${err}")
endif()

set(doc ${prefix}/share/doc/sivrel)
file(GLOB_RECURSE pages RELATIVE ${doc} ${doc}/*.md)
foreach(developer_page testing.md layout.md benchmarks.md)
  if("docs/${developer_page}" IN_LIST pages)
    message(FATAL_ERROR "the package ships the developer's page docs/${developer_page}")
  endif()
endforeach()
foreach(page IN LISTS pages)
  file(READ ${doc}/${page} text)
  get_filename_component(dir ${doc}/${page} DIRECTORY)
  string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\]\\(([^)#]*).*" "\\1" target "${link}")
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(NOT EXISTS ${dir}/${target})
      message(FATAL_ERROR "${page} links to ${target}, which the package does not hold")
    endif()
  endforeach()
endforeach()

file(READ ${doc}/README.md readme)
foreach(clone_step "./run" "./test" "build/" "install-deps")
  string(FIND "${readme}" "${clone_step}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the shipped README tells of ${clone_step}")
  endif()
endforeach()
if(NOT readme MATCHES "\n## Using sivrel\n" OR NOT readme MATCHES "docs/scene.gif")
  message(FATAL_ERROR "the shipped README lacks the guide to using sivrel or its pictures")
endif()
file(REMOVE_RECURSE ${WORK})
