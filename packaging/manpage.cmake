# Writes the gzipped manual page of one program from its --help and --version
# (help2man), so that the page says nothing the help does not.
#   cmake -DHELP2MAN=... -DPROGRAM=build/sivrel -DNAME="one line" -DOUT=x.1.gz -P manpage.cmake
# help2man makes a paragraph headed "Exit status:" (or "Keys:") a subsection
# of the one before it; it becomes a section of its own, as manual pages have it.
get_filename_component(page ${OUT} NAME_WLE)
set(plain ${OUT}.tmp/${page})
file(MAKE_DIRECTORY ${OUT}.tmp)
execute_process(COMMAND ${HELP2MAN} --no-info --section 1 --name ${NAME} --output ${plain} ${PROGRAM}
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
