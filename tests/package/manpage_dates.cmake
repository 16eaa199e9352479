# The manual pages are dated from the version's date, never from the clock,
# and from SOURCE_DATE_EPOCH when the build sets one: each page is written
# again (packaging/manpage.cmake) under clocks years apart and must give the
# bytes of the built one; with SOURCE_DATE_EPOCH set it must carry that date.
#   cmake -DMANPAGE=packaging/manpage.cmake -DHELP2MAN=... -DFAKETIME=... (may be empty)
#         -DEPOCH=SECONDS -DPROGRAM=build/sivrel -DSUMMARY="one line" -DINCLUDE=sivrel.h2m
#         -DBUILT=build/man/sivrel.1.gz -DWORK=DIR -P manpage_dates.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The .TH line of a gzipped page.
function(title_line page out)
  execute_process(COMMAND gzip -dc ${page} OUTPUT_VARIABLE text)
  string(REGEX MATCH "\n\\.TH [^\n]*" line "${text}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Writes the page to `out` with the given command in front (a fake clock).
function(write_page out)
  execute_process(COMMAND ${ARGN} ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=${PROGRAM}
                          "-DNAME=${SUMMARY}" -DINCLUDE=${INCLUDE} -DEPOCH=${EPOCH} -DOUT=${out}
                          -P ${MANPAGE}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "writing ${out} failed")
  endif()
endfunction()

function(expect_same a b why)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${a} and ${b} differ: ${why}")
  endif()
endfunction()

# "Month Year" of a time, as help2man writes it.
function(month_of seconds out)
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP month "%B %Y" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
  set(${out} "${month}" PARENT_SCOPE)
endfunction()

month_of(${EPOCH} version_month)
set(other_epoch 86400)  # 2 January 1970
month_of(${other_epoch} other_month)
get_filename_component(name ${PROGRAM} NAME)
unset(ENV{SOURCE_DATE_EPOCH})
write_page(${WORK}/${name}-now.1.gz)
expect_same(${BUILT} ${WORK}/${name}-now.1.gz "the page is not the same written twice")
title_line(${BUILT} line)
if(NOT line MATCHES "\"${version_month}\"")
  message(FATAL_ERROR "${name}.1 is not dated ${version_month} (the version's date):${line}")
endif()
if(FAKETIME)
  foreach(clock "1999-03-01 08:00:00" "2041-11-30 23:00:00")
    string(SUBSTRING "${clock}" 0 4 year)
    write_page(${WORK}/${name}-${year}.1.gz ${FAKETIME} -f "@${clock}")
    expect_same(${BUILT} ${WORK}/${name}-${year}.1.gz "the clock set to ${clock} changed the page")
  endforeach()
else()
  message(STATUS "faketime not found: the pages are not written under other clocks")
endif()

set(ENV{SOURCE_DATE_EPOCH} ${other_epoch})
write_page(${WORK}/${name}-epoch.1.gz)
unset(ENV{SOURCE_DATE_EPOCH})
title_line(${WORK}/${name}-epoch.1.gz line)
if(NOT line MATCHES "\"${other_month}\"")
  message(FATAL_ERROR "${name}.1 written with SOURCE_DATE_EPOCH=${other_epoch} is not dated ${other_month}:${line}")
endif()
execute_process(COMMAND gzip -dc ${WORK}/${name}-epoch.1.gz OUTPUT_VARIABLE text)
if(NOT text MATCHES "\n\\.SH \"SEE ALSO\"\n")
  message(FATAL_ERROR "${name}.1 has no SEE ALSO section")
endif()
file(REMOVE_RECURSE ${WORK})
