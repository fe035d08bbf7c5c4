# The Wayland protocols the desktop window speaks beyond the core one, as C
# code that wayland-scanner (Debian's libwayland-bin) writes at build time
# from the XML that wayland-protocols installs.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is not installed (scripts/install-deps.sh)")
endif()

set(VELM_WAYLAND_PROTOCOLS
    stable/xdg-shell/xdg-shell.xml
    unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
    unstable/idle-inhibit/idle-inhibit-unstable-v1.xml
    staging/xdg-activation/xdg-activation-v1.xml)

# Adds the protocols' code to `target`, and their headers ("xdg-shell.h")
# to its include path.
function(velm_wayland_protocols target)
  set(out ${CMAKE_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${out})
  foreach(xml ${VELM_WAYLAND_PROTOCOLS})
    get_filename_component(name ${xml} NAME_WE)
    set(source ${WAYLAND_PROTOCOLS_DIR}/${xml})
    add_custom_command(OUTPUT ${out}/${name}.h
      COMMAND ${WAYLAND_SCANNER} client-header ${source} ${out}/${name}.h
      DEPENDS ${source} VERBATIM)
    add_custom_command(OUTPUT ${out}/${name}.c
      COMMAND ${WAYLAND_SCANNER} private-code ${source} ${out}/${name}.c
      DEPENDS ${source} VERBATIM)
    target_sources(${target} PRIVATE ${out}/${name}.c ${out}/${name}.h)
  endforeach()
  target_include_directories(${target} PRIVATE ${out})
endfunction()
