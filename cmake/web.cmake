# The browser's page, built when the compiler is Emscripten's (`make web`,
# which configures build-web/ with emcmake): a static folder with
# index.html, velm.js and velm.wasm that any static host serves.
#
# The program's waits sleep through ASYNCIFY, so its loops stay as they are;
# no threads (they would need cross-origin isolation headers that a plain
# static host does not send), no Emscripten ports (they download), and
# Emscripten's JavaScript exceptions (-fexceptions, set for every file).

set(packed_font ${CMAKE_BINARY_DIR}/generated/web/packed_font.h)
add_custom_command(OUTPUT ${packed_font}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/web
  COMMAND ${CMAKE_COMMAND} -DFONT=${VELM_DEFAULT_FONT} -DOUT=${packed_font}
          -P ${CMAKE_SOURCE_DIR}/cmake/pack_font.cmake
  DEPENDS ${VELM_DEFAULT_FONT} ${CMAKE_SOURCE_DIR}/cmake/pack_font.cmake
  COMMENT "Packing the console font into the page")

# The page's script (the platform's JavaScript, one Emscripten library),
# checked before it is linked: it parses, its functions are written as
# Emscripten reads them, and index.html has every element it names.
find_program(VELM_NODE NAMES node nodejs REQUIRED)
set(page_script ${CMAKE_SOURCE_DIR}/src/platform/web/page_script.js)
set(page_script_checked ${CMAKE_BINARY_DIR}/generated/web/page_script.checked)
add_custom_command(OUTPUT ${page_script_checked}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/web
  COMMAND ${VELM_NODE} ${CMAKE_SOURCE_DIR}/cmake/check_page_script.mjs ${page_script}
          ${CMAKE_SOURCE_DIR}/src/web/index.html ${page_script_checked}
  DEPENDS ${page_script} ${CMAKE_SOURCE_DIR}/src/web/index.html
          ${CMAKE_SOURCE_DIR}/cmake/check_page_script.mjs
  COMMENT "Checking the page's script")
add_custom_target(velm_page_script DEPENDS ${page_script_checked})

add_executable(velm_page src/web/main.cpp ${packed_font})
set_target_properties(velm_page PROPERTIES OUTPUT_NAME velm SUFFIX ".js")
target_include_directories(velm_page PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velm_page PRIVATE velm_web velm_driver velm_platform_web)
target_link_options(velm_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=0 -sMAX_WEBGL_VERSION=0
  -sASYNCIFY_IMPORTS=PageSleep --js-library ${page_script})
set_property(TARGET velm_page APPEND PROPERTY LINK_DEPENDS ${page_script})
add_dependencies(velm_page velm_layers velm_page_script)

# The page and its notices beside the script and the module.
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(page_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(page_dir ${CMAKE_BINARY_DIR})
endif()
# Copied whenever one of them changes, not only when the module is linked.
set(page_copies "")
foreach(file index.html page.css font-licence.txt LICENSE)
  if(file STREQUAL "LICENSE")
    set(from ${CMAKE_SOURCE_DIR}/LICENSE)
    set(to ${page_dir}/LICENSE.txt)
  else()
    set(from ${CMAKE_SOURCE_DIR}/src/web/${file})
    set(to ${page_dir}/${file})
  endif()
  add_custom_command(OUTPUT ${to}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${to}
    DEPENDS ${from})
  list(APPEND page_copies ${to})
endforeach()
add_custom_target(velm_page_files ALL DEPENDS ${page_copies})
