# Writes the page: page.html with its style, the module and the scripts put
# inline, so that it is one file. Fails when the result is over LIMIT bytes.
# The module, api.js and worker.js make up one function, tarvikEngine(root),
# whose own text starts the page's Web Worker: the module is in the page once.
# cmake -DSOURCE_DIR=web -DMODULE=tarvik.js -DCHARSETS=charsets.html -DOUTPUT=tarvik.html
#       [-DENGINE=engine.js] -DLIMIT=N -P inline.cmake
include("${CMAKE_CURRENT_LIST_DIR}/fill.cmake")
tarvik_read_with_charsets(page "${SOURCE_DIR}/page.html")
file(READ "${SOURCE_DIR}/page.css" style)
file(READ "${MODULE}" module)
file(READ "${SOURCE_DIR}/api.js" api)
file(READ "${SOURCE_DIR}/worker.js" worker)
file(READ "${SOURCE_DIR}/page.js" script)
# Our scripts lose their whole-line comments, written for the reader of the
# source: the page has a size limit. Such a line could be text only inside a
# template literal spanning lines, which the scripts do not use: one left
# after the comments are gone fails the build.
foreach(name api worker script)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" ${name} "${${name}}")
  string(FIND "${${name}}" "`" template)
  if(NOT template EQUAL -1)
    message(FATAL_ERROR "A script of the page holds a template literal, which comments could lie inside")
  endif()
endforeach()
set(engine "function tarvikEngine(root) {\n${module}\n${api}\n${worker}\nroot.createTarvikModule = createTarvikModule;\n}\ntarvikEngine(this);\n")
set(scripts "${engine}${script}")
string(FIND "${scripts}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "A script holds \"</script\", which would end it inside the page")
endif()
tarvik_fill(page page.html "/*STYLE*/" "${style}")
tarvik_fill(page page.html "/*SCRIPT*/" "${scripts}")
file(WRITE "${OUTPUT}" "${page}")
# The engine alone, for the browser extension's worker and its copy of the
# page, which run no inline script.
if(DEFINED ENGINE)
  file(WRITE "${ENGINE}" "${engine}")
endif()
file(SIZE "${OUTPUT}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${OUTPUT} is ${size} bytes, over the limit of ${LIMIT}")
endif()
message(STATUS "${OUTPUT}: ${size} bytes")
