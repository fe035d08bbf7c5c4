# Writes the page's service worker from its template: the files it keeps
# (FILES, comma-separated, relative to DIR) and the name of its cache, which
# is taken from their contents, so that any change to the page makes a new
# cache (and a new worker, which the browser then installs). Run as:
#   cmake -DDIR=<page> -DFILES=<a,b,...> -DTEMPLATE=<in> -DOUT=<out> -P service_worker.cmake
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(listed "")
foreach(file ${files})
  if(NOT EXISTS ${DIR}/${file})
    message(FATAL_ERROR "the page has no ${file}")
  endif()
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND listed "  \"${file}\",\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
set(VELM_CACHE "velm-${version}")
set(VELM_FILES "${listed}")
# configure_file leaves the worker as it is when nothing changed.
configure_file(${TEMPLATE} ${OUT} @ONLY)
