# Checks the door kit's layer order in the includes: a file of a layer includes
# headers of its own layer and the ones below only (base < files < links <
# screen < session < the kit in door/), and the rest of the module includes
# only door/door.h. Tests may include what they test. Run with
#   cmake -DSOURCE_DIR=<source tree> -P tools/check_layers.cmake
set(layers base files links screen session)

# The rank of a path under door/: its layer's place in the list, the kit above them all.
function(door_rank path out)
  set(rank 5)
  foreach(layer IN LISTS layers)
    list(FIND layers ${layer} index)
    if(path MATCHES "^door/${layer}/")
      set(rank ${index})
    endif()
  endforeach()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/door/*.cc ${SOURCE_DIR}/door/*.h
  ${SOURCE_DIR}/core/*.cc ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/host/*.cc ${SOURCE_DIR}/host/*.h
  ${SOURCE_DIR}/adventure/*.cc ${SOURCE_DIR}/adventure/*.h ${SOURCE_DIR}/data/*.cc
  ${SOURCE_DIR}/data/*.h ${SOURCE_DIR}/editor/*.cc ${SOURCE_DIR}/editor/*.h ${SOURCE_DIR}/tools/*.cc)
list(FILTER sources EXCLUDE REGEX "_test\\.cc$|_test_support\\.h$")

set(wrong "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"door/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
    if(source MATCHES "^door/")
      door_rank(${source} own)
      door_rank(${header} used)
      if(used GREATER own)
        list(APPEND wrong "${source} includes ${header}, a layer above it")
      endif()
    elseif(NOT header STREQUAL "door/door.h")
      list(APPEND wrong "${source} includes ${header}; outside door/ only door/door.h")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "Door kit layer order broken:\n  ${text}")
endif()
