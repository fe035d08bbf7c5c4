# Fails when a source file includes a header of a layer it must not use, so
# that an include going the wrong way stops the build. Run by the build
# (target velm_layers) as: cmake -DROOT=<source dir> -P check_layers.cmake
#
# The layers, lowest first: console; the two platforms beside each other on
# top of it (console/sdl, console/virtual); clock, sound and banner on the
# console; the driver on those three; velm-record (tools) on everything but
# the SDL platform; posix (the ending signals) for the SDL platform and
# velm-record. Only the program's entry, src/driver/main.cpp, names the SDL
# platform.

set(allowed_console "console")
set(allowed_posix "posix")
set(allowed_console/sdl "console;console/sdl;posix")
set(allowed_console/virtual "console;console/virtual")
set(allowed_clock "console;clock")
set(allowed_sound "console;sound")
set(allowed_banner "console;banner")
set(allowed_driver "console;clock;sound;banner;driver")
set(allowed_tools "console;console/virtual;clock;sound;banner;driver;posix;tools")

# The layer a header "a/b/c.h" belongs to: console/sdl, console/virtual, or
# its first folder.
function(layer_of header out)
  if(header MATCHES "^console/(sdl|virtual)/")
    set(${out} "console/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(header MATCHES "^([a-z_]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)  # beside the file itself
  endif()
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp
     ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
foreach(source ${sources})
  if(source MATCHES "^tools/")
    set(own "tools")
  else()
    string(REGEX REPLACE "^src/" "" inside "${source}")
    layer_of("${inside}" own)
  endif()
  set(allowed "${allowed_${own}}")
  if(source STREQUAL "src/driver/main.cpp")
    list(APPEND allowed "console/sdl")
  endif()
  file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" layer)
    if(layer STREQUAL "" OR layer STREQUAL "tools")
      continue()  # a header beside the file, or one of velm-record's own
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
