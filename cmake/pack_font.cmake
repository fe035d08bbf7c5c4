# Writes the console font, unpacked, as a C++ header for the browser's page
# (which has no file system to read it from, and no zlib). Run as:
#   cmake -DFONT=<font.psf[.gz]> -DOUT=<packed_font.h> -P pack_font.cmake
get_filename_component(name ${FONT} NAME)
set(plain ${OUT}.psf)
if(FONT MATCHES "\\.gz$")
  execute_process(COMMAND gzip -dc ${FONT} OUTPUT_FILE ${plain} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot unpack ${FONT}")
  endif()
else()
  configure_file(${FONT} ${plain} COPYONLY)
endif()
file(READ ${plain} hex HEX)
file(REMOVE ${plain})
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUT} "// Written by cmake/pack_font.cmake from ${name}: the console font, unpacked.\n"
                  "#pragma once\n\n#include <cstdint>\n\nnamespace velm {\n\n"
                  "inline constexpr const char* kPackedFontName = \"${name}\";\n"
                  "inline constexpr std::uint8_t kPackedFont[] = {\n    ${bytes}\n};\n\n"
                  "}  // namespace velm\n")
