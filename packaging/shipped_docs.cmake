# Writes the documentation the package ships (share/doc/sivrel): the README
# and the user's pages of docs/, with the pictures they show. The README's
# sections for people working from a clone (building, testing, the code) are
# left out: the package's user has it installed already. A link to a file the
# package does not ship becomes its plain text, except the licence, which the
# package's copyright file holds.
#   cmake -DSOURCE=repository -DOUT=dir -DPAGES=scene.md,... -DPICTURES=screenshot.png,...
#         -P shipped_docs.cmake
cmake_minimum_required(VERSION 3.16)
string(REPLACE "," ";" PAGES "${PAGES}")
string(REPLACE "," ";" PICTURES "${PICTURES}")
set(dropped_sections "Installing" "Working on sivrel")

# `text` with the links to files outside `shipped` (paths relative to the
# page's folder `dir`, under OUT) made plain; LICENSE points to the copyright file.
function(plain_links text dir out)
  set(result "")
  while(text MATCHES "\\[([^]]*)\\]\\(([^)#]+)(#[^)]*)?\\)")
    string(FIND "${text}" "${CMAKE_MATCH_0}" at)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR after_at "${at} + ${length}")
    string(SUBSTRING "${text}" ${after_at} -1 text)
    set(link "${CMAKE_MATCH_0}")
    set(label "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(target MATCHES "^[a-z]+:")
      # an address: kept
    elseif(target STREQUAL "LICENSE" OR target STREQUAL "../LICENSE")
      string(REPLACE "LICENSE" "copyright" link "${link}")
      string(REPLACE "[copyright]" "[LICENSE]" link "${link}")
    elseif(NOT EXISTS "${dir}/${target}")
      set(link "${label}")
    endif()
    string(APPEND result "${before}${link}")
  endwhile()
  set(${out} "${result}${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/docs)
foreach(picture IN LISTS PICTURES)
  configure_file(${SOURCE}/docs/${picture} ${OUT}/docs/${picture} COPYONLY)
endforeach()
foreach(page IN LISTS PAGES)
  configure_file(${SOURCE}/docs/${page} ${OUT}/docs/${page} COPYONLY)
endforeach()

# The README, line by line: a dropped section lasts until the next heading of
# its level or above.
set(readme "")
set(dropping 0)
file(READ ${SOURCE}/README.md whole)
string(REGEX REPLACE "\n$" "" whole "${whole}")
string(REPLACE ";" "\\;" whole "${whole}")
string(REPLACE "\n" ";" lines "${whole}")
foreach(line IN LISTS lines)
  if(line MATCHES "^## (.*)$")
    list(FIND dropped_sections "${CMAKE_MATCH_1}" index)
    set(dropping 0)
    if(index GREATER -1)
      set(dropping 1)
    endif()
  endif()
  if(NOT dropping)
    string(APPEND readme "${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n+$" "\n" readme "${readme}")
file(WRITE ${OUT}/README.md "${readme}")

# Links made plain once every shipped file is in place.
foreach(page README.md ${PAGES})
  if(page STREQUAL "README.md")
    set(path ${OUT}/README.md)
  else()
    set(path ${OUT}/docs/${page})
  endif()
  get_filename_component(dir ${path} DIRECTORY)
  file(READ ${path} text)
  plain_links("${text}" ${dir} text)
  file(WRITE ${path} "${text}")
endforeach()
