# Writes the gzipped manual page of one program from its --help and --version
# (help2man), so that the page says nothing the help does not, and adds the
# sections of an include file (help2man --include: SEE ALSO).
#   cmake -DHELP2MAN=... -DPROGRAM=build/sivrel -DNAME="one line" -DINCLUDE=sivrel.h2m
#         -DEPOCH=SECONDS -DOUT=x.1.gz -P manpage.cmake
# The page's date is SOURCE_DATE_EPOCH's when the environment sets one, else
# EPOCH's (the version's date): never the day it is written.
# help2man makes a paragraph headed "Exit status:" (or "Keys:") a subsection
# of the one before it; it becomes a section of its own, as manual pages have it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
endif()
get_filename_component(page ${OUT} NAME_WLE)
set(plain ${OUT}.tmp/${page})
file(MAKE_DIRECTORY ${OUT}.tmp)
execute_process(COMMAND ${HELP2MAN} --no-info --section 1 --name ${NAME} --include ${INCLUDE}
                        --output ${plain} ${PROGRAM}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
file(READ ${plain} text)
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" text "${text}")
string(REPLACE ".SS \"Keys:\"" ".SH KEYS" text "${text}")
file(WRITE ${plain} "${text}")
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c ${plain} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
file(REMOVE_RECURSE ${OUT}.tmp)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
