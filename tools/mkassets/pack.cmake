# Packs the pictures of DIR into OUT in object order: bitmaps 0-9, the palette
# as object 10, then 11 on. `-n0` keeps the order given instead of sorting by name.
# CLEAR (the clear_padding tool) then zeroes the palette's padding bytes, which
# `dat` leaves as stray memory, so that every build writes the same bytes.
file(GLOB pictures RELATIVE ${DIR} ${DIR}/*.pcx)
list(SORT pictures)
foreach(picture ${pictures})
  if(picture MATCHES "palette")
    set(type PAL)
  else()
    set(type BMP)
  endif()
  execute_process(
    COMMAND ${DAT} -c0 -n0 -s1 -bpp 8 -t ${type} -a ${OUT} ${DIR}/${picture}
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dat could not add ${picture} to ${OUT}")
  endif()
endforeach()
execute_process(COMMAND ${CLEAR} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not clear the palette padding of ${OUT}")
endif()
