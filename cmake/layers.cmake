# The layers, declared once. Each velm_layer() call names a folder, the layers
# it may include and the system libraries it links; from that one table come
# the library (built from the folder's .cpp files, linked with the layers it
# uses) and the include check that stops the build when a header of another
# layer is used without being declared (cmake/check_layers.cmake, run as the
# target velm_layers).
#
#   velm_layer(KEY [DIR folder] [LIBRARY name] [USES layer...] [LINKS target...]
#              [PRIVATE_LINKS target...] [ENTRY file]
#              [WEB [NATIVE_ONLY file...] | WEB_ONLY])
#
# KEY is the folder under src/ ("console/screen") and the way headers of the
# layer are included ("console/screen/screen.h"); DIR overrides the folder
# (tools/velm_record, whose headers are "velm_record/NAME.h"). The library is
# velm_KEY with "/" as "_", or LIBRARY where that reads badly (velm-record's
# is velm_record_tool, beside the record layer's velm_record). USES is what
# may be included directly; what a used layer may include is allowed too, so
# that a header's own includes never count against its user. ENTRY is a
# program's main file, kept out of the library; it may include what its
# layer may.
#
# WEB marks a layer that the browser's page is built from too. When the
# compiler is Emscripten's (the `make web` build), only those layers become
# libraries, without their NATIVE_ONLY files and without LINKS or
# PRIVATE_LINKS (the page has no system libraries: a web layer leaves out, as
# NATIVE_ONLY, the files that need them); every layer is still written to the
# table, so the include check is the same in both builds. WEB_ONLY layers
# (the browser platform and the page's entry) are built for the web alone.

set(VELM_LAYER_TABLE ${CMAKE_BINARY_DIR}/velm_layers.cmake)
file(WRITE ${VELM_LAYER_TABLE} "# Written by cmake/layers.cmake: the layers and what each may include.\n")
set_property(GLOBAL PROPERTY VELM_LAYERS "")

function(velm_layer key)
  cmake_parse_arguments(L "WEB;WEB_ONLY" "DIR;LIBRARY;ENTRY" "USES;LINKS;PRIVATE_LINKS;NATIVE_ONLY"
                        ${ARGN})
  if(NOT L_DIR)
    set(L_DIR src/${key})
  endif()
  string(REPLACE "/" "_" name "velm_${key}")
  if(L_LIBRARY)
    set(name ${L_LIBRARY})
  endif()
  set_property(GLOBAL PROPERTY VELM_LIBRARY_${key} ${name})
  # What the layer may include: itself, what it uses, and what they may.
  set(allowed ${key})
  foreach(used ${L_USES})
    get_property(below GLOBAL PROPERTY VELM_ALLOWED_${used})
    if(NOT DEFINED below OR below STREQUAL "")
      message(FATAL_ERROR "layer ${key} uses ${used}, which is not declared before it")
    endif()
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY VELM_ALLOWED_${key} "${allowed}")
  set_property(GLOBAL APPEND PROPERTY VELM_LAYERS ${key})

  # The table, for the include check, in every build.
  file(APPEND ${VELM_LAYER_TABLE}
       "list(APPEND layers \"${key}\")\n"
       "set(dir_${key} \"${L_DIR}\")\n"
       "set(allowed_${key} \"${allowed}\")\n")

  if(L_WEB_ONLY)
    set(L_WEB ON)
  endif()
  if((EMSCRIPTEN AND NOT L_WEB) OR (NOT EMSCRIPTEN AND L_WEB_ONLY))
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp)
  if(L_ENTRY)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${L_DIR}/${L_ENTRY})
  endif()
  if(EMSCRIPTEN)
    foreach(file ${L_NATIVE_ONLY})
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${L_DIR}/${file})
    endforeach()
    set(L_LINKS "")
    set(L_PRIVATE_LINKS "")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
    set(scope INTERFACE)
  endif()
  foreach(used ${L_USES})
    get_property(used_name GLOBAL PROPERTY VELM_LIBRARY_${used})
    target_link_libraries(${name} ${scope} ${used_name})
  endforeach()
  target_link_libraries(${name} ${scope} ${L_LINKS})
  if(L_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE_LINKS})
  endif()

endfunction()
