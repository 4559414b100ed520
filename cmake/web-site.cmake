# web-site.cmake -- the build's version of a web site: index.html and sw.js written with the hash of the site's files
#
#   cmake -DSITE=DIR -DWEB=SOURCE/web -P cmake/web-site.cmake
#
# Run by the browser build after the game and the icons are in DIR (and by
# the web test, on a copy of a site with a changed file). The version is
# the start of the SHA-256 over every file of DIR but index.html and sw.js,
# and over the two templates; index.html and sw.js are written from
# SOURCE/web with it, and sw.js lists every file the page may ask for with
# the SHA-256 of its bytes.
if(NOT SITE OR NOT WEB)
  message(FATAL_ERROR "web-site.cmake: give -DSITE=DIR -DWEB=SOURCE/web")
endif()
file(GLOB_RECURSE files RELATIVE ${SITE} LIST_DIRECTORIES false ${SITE}/*)
list(REMOVE_ITEM files index.html sw.js)
list(SORT files)
set(sums "")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND sums "${f} ${sum}\n")
endforeach()
foreach(f index.html sw.js)
  file(SHA256 ${WEB}/${f} sum)
  string(APPEND sums "template ${f} ${sum}\n")
endforeach()
string(SHA256 build "${sums}")
string(SUBSTRING ${build} 0 16 build)

file(READ ${WEB}/index.html page)
string(REPLACE "@MAZECHASE_BUILD@" ${build} page "${page}")
# The game's two files at the version the page asks for them, every other
# file by its own name; each with its SHA-256, the page's own as written.
string(SHA256 page_sum "${page}")
set(list "[\n  ['index.html', '${page_sum}'],\n")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} sum)
  if(f STREQUAL "mazechase.js" OR f STREQUAL "mazechase.wasm")
    string(APPEND list "  ['${f}?v=${build}', '${sum}'],\n")
  else()
    string(APPEND list "  ['${f}', '${sum}'],\n")
  endif()
endforeach()
string(APPEND list "]")

file(READ ${WEB}/sw.js worker)
string(REPLACE "@MAZECHASE_BUILD@" ${build} worker "${worker}")
string(REPLACE "@MAZECHASE_FILES@" "${list}" worker "${worker}")
file(WRITE ${SITE}/index.html "${page}")
file(WRITE ${SITE}/sw.js "${worker}")
