# Fails when a source file includes a header of a layer it must not use, so
# that an include going the wrong way stops the build. Run by the build
# (target velm_layers) as:
#   cmake -DROOT=<source dir> -DTABLE=<build dir>/velm_layers.cmake -P check_layers.cmake
# The table is written by cmake/layers.cmake from the velm_layer() calls in
# CMakeLists.txt; a file in no declared folder is itself an error, so a new
# folder cannot pass unchecked.

include(${TABLE})

# The layer whose key is the longest folder prefix of `path` (a header as
# included, "console/screen/screen.h"), or "" when none is.
function(layer_of_header path out)
  set(best "")
  foreach(layer ${layers})
    string(LENGTH "${layer}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${layer}/[^/]+$" AND length GREATER best_length)
      set(best "${layer}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The layer whose folder holds `source` (relative to the root).
function(layer_of_source source out)
  set(found "")
  foreach(layer ${layers})
    if(source MATCHES "^${dir_${layer}}/[^/]+$")
      set(found "${layer}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp
     ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
foreach(source ${sources})
  layer_of_source("${source}" own)
  if(own STREQUAL "")
    string(APPEND problems "  ${source} is in no declared layer (cmake/layers.cmake, CMakeLists.txt)\n")
    continue()
  endif()
  set(allowed "${allowed_${own}}")
  file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      string(APPEND problems "  ${source} includes \"${header}\" without its folder\n")
      continue()
    endif()
    layer_of_header("${header}" layer)
    if(layer STREQUAL "")
      string(APPEND problems "  ${source} includes \"${header}\", which is in no declared layer\n")
      continue()
    endif()
    list(FIND allowed "${layer}" found)
    if(found EQUAL -1)
      string(APPEND problems "  ${source} includes \"${header}\" (${own} may use: ${allowed})\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Includes that go against the layers:\n${problems}")
endif()
