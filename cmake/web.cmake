# The browser's page, built when the compiler is Emscripten's (`make web`,
# which configures its own tree with emcmake): a static folder that any static
# host serves, VELM_PAGE_DIR (build-web/ for `make web`), holding only what is
# served: index.html, its style, velm.js and velm.wasm, the web app manifest
# and its icons, the service worker and the notices. CMake's own files stay in
# the build tree.
#
# The program's waits sleep through ASYNCIFY, so its loops stay as they are;
# no threads (they would need cross-origin isolation headers that a plain
# static host does not send), no Emscripten ports (they download), and
# Emscripten's JavaScript exceptions (-fexceptions, set for every file).

set(VELM_PAGE_DIR ${CMAKE_BINARY_DIR}/page CACHE PATH "The folder the page is written to, as served")
set(page_dir ${VELM_PAGE_DIR})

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
set_target_properties(velm_page PROPERTIES OUTPUT_NAME velm SUFFIX ".js"
                                           RUNTIME_OUTPUT_DIRECTORY ${page_dir})
target_include_directories(velm_page PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(velm_page PRIVATE velm_web velm_driver velm_platform_web)
target_link_options(velm_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=0 -sMAX_WEBGL_VERSION=0
  -sASYNCIFY_IMPORTS=PageSleep --js-library ${page_script})
set_property(TARGET velm_page APPEND PROPERTY LINK_DEPENDS ${page_script})
add_dependencies(velm_page velm_layers velm_page_script)

# The page's icons: the desktop's bell in the desktop's sizes, drawn by
# velm-web-icon (the same drawing, built for Node) and written as PNG by
# Netpbm's pamtopng. Node runs it as it is (emcmake's emulator line carries a
# flag of older Nodes that newer ones refuse); it stays in the build tree.
find_program(PAMTOPNG pamtopng REQUIRED)
add_executable(velm-web-icon tools/web_icon/main.cpp)
set_target_properties(velm-web-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_link_libraries(velm-web-icon PRIVATE velm_web_icon velm_banner)
# The module is read and compiled at once, from the file (Node 18 and later
# have a fetch that Emscripten would try on a file path).
target_link_options(velm-web-icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0)
set(page_icons "")
foreach(size ${VELM_ICON_SIZES})
  set(pam ${CMAKE_BINARY_DIR}/icons/velm-${size}.pam)
  set(icon ${page_dir}/icons/velm-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons ${page_dir}/icons
    COMMAND ${VELM_NODE} $<TARGET_FILE:velm-web-icon> ${pam} ${size}
    COMMAND ${PAMTOPNG} ${pam} > ${icon}
    DEPENDS velm-web-icon
    COMMENT "Drawing the page's ${size} x ${size} icon")
  list(APPEND page_icons ${icon})
endforeach()

# The manifest lists the icons.
set(manifest_icons "")
foreach(size ${VELM_ICON_SIZES})
  if(manifest_icons)
    string(APPEND manifest_icons ",\n")
  endif()
  string(APPEND manifest_icons
         "    {\"src\": \"icons/velm-${size}.png\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\"}")
endforeach()
set(VELM_MANIFEST_ICONS "${manifest_icons}")
configure_file(src/web/velm.webmanifest.in ${CMAKE_BINARY_DIR}/generated/velm.webmanifest @ONLY)

# The page and its notices beside the script and the module.
set(page_copies
  ${CMAKE_SOURCE_DIR}/src/web/index.html index.html
  ${CMAKE_SOURCE_DIR}/src/web/page.css page.css
  ${CMAKE_SOURCE_DIR}/src/web/font-licence.txt font-licence.txt
  ${CMAKE_SOURCE_DIR}/LICENSE LICENSE.txt
  ${CMAKE_BINARY_DIR}/generated/velm.webmanifest velm.webmanifest)
set(page_files "")
while(page_copies)
  list(POP_FRONT page_copies from to)
  add_custom_command(OUTPUT ${page_dir}/${to}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${page_dir}/${to}
    DEPENDS ${from})
  list(APPEND page_files ${page_dir}/${to})
endwhile()
add_custom_target(velm_page_files ALL DEPENDS ${page_files} ${page_icons})

# The service worker, written last: it names every file of the page and a
# cache named after their contents, so that a new build replaces the cache
# of the one before.
set(cached "index.html" "page.css" "velm.js" "velm.wasm" "velm.webmanifest" "LICENSE.txt"
           "font-licence.txt")
foreach(size ${VELM_ICON_SIZES})
  list(APPEND cached icons/velm-${size}.png)
endforeach()
string(REPLACE ";" "," cached_arg "${cached}")
add_custom_target(velm_service_worker ALL
  COMMAND ${CMAKE_COMMAND} -DDIR=${page_dir} -DFILES=${cached_arg}
          -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/web/service-worker.js.in
          -DOUT=${page_dir}/service-worker.js
          -P ${CMAKE_SOURCE_DIR}/cmake/service_worker.cmake
  COMMENT "Writing the page's service worker")
add_dependencies(velm_service_worker velm_page velm_page_files)
