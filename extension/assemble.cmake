# Writes the unpacked extension for Chromium (CHROMIUM) and for Firefox
# (FIREFOX) from the extension's sources, the page's engine (its module,
# api.js and worker.js as one script, from web/inline.cmake) and scripts, and
# the icons, then zips each with manifest.json at the top, as the stores take
# them. Fails when the unpacked extension is over LIMIT bytes.
# cmake -DSOURCE_DIR=extension -DWEB_DIR=web -DENGINE=engine.js -DCHARSETS=charsets.html -DICONS=dir
#       -DVERSION=1.0.0 -DCHROMIUM=dir -DFIREFOX=dir -DZIP=x.zip -DFIREFOX_ZIP=y.zip -DLIMIT=N -P assemble.cmake
cmake_minimum_required(VERSION 3.25)

include("${WEB_DIR}/fill.cmake")

set(files
    background.js content.js content.css texts.js popup.js options.js ui.css open.js
    _locales/en/messages.json _locales/zh_CN/messages.json _locales/zh_TW/messages.json)

# The Tarvik page as a page of the extension: the page's own HTML with its
# style and scripts as files, since extension pages run no inline script.
tarvik_read_with_charsets(page "${WEB_DIR}/page.html")
tarvik_fill(page page.html "<style>/*STYLE*/</style>" "<link rel=\"stylesheet\" href=\"page.css\">")
tarvik_fill(page page.html "<script>/*SCRIPT*/</script>"
            "<script src=\"engine.js\"></script><script src=\"page.js\"></script><script src=\"open.js\"></script>")
string(REGEX REPLACE "<meta http-equiv=\"Content-Security-Policy\"[^>]*>"
                     "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'\">"
                     page "${page}")

# The popup and the options page: each one's body in the frame they share
# (ui.html), the options page's default charset with the page's choices.
file(READ "${SOURCE_DIR}/ui.html" frame)
file(READ "${SOURCE_DIR}/popup.html" body)
set(popup "${frame}")
tarvik_fill(popup ui.html "<!--BODY-->\n" "${body}")
tarvik_read_with_charsets(body "${SOURCE_DIR}/options.html")
set(options "${frame}")
tarvik_fill(options ui.html "<!--BODY-->\n" "${body}")

file(READ "${SOURCE_DIR}/manifest.json" manifest)
string(JSON manifest SET "${manifest}" version "\"${VERSION}\"")
# Firefox has no service worker for extensions: the same scripts run as
# background scripts, listed in the order the worker imports them.
string(JSON firefox_manifest REMOVE "${manifest}" background service_worker)
string(JSON firefox_manifest SET "${firefox_manifest}" background scripts
       "[\"engine.js\", \"texts.js\", \"background.js\"]")
string(JSON firefox_manifest SET "${firefox_manifest}" permissions
       "[\"downloads\", \"contextMenus\", \"storage\", \"clipboardWrite\"]")
string(JSON firefox_manifest SET "${firefox_manifest}" browser_specific_settings
       "{\"gecko\": {\"id\": \"tarvik@tarvik.invalid\", \"strict_min_version\": \"128.0\", \"data_collection_permissions\": {\"required\": [\"none\"]}}}")

# Chromium's worker copies through a hidden document; Firefox's background
# page copies by itself.
set(chromium_files ${files} offscreen.html offscreen.js offscreen-copy.js)
set(firefox_files ${files})

foreach(target CHROMIUM FIREFOX)
  set(dir "${${target}}")
  string(TOLOWER "${target}_files" list)
  file(REMOVE_RECURSE "${dir}")
  foreach(file IN LISTS ${list})
    get_filename_component(sub "${file}" DIRECTORY)
    file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${dir}/${sub}")
  endforeach()
  file(COPY "${ENGINE}" "${WEB_DIR}/page.css" "${WEB_DIR}/page.js" DESTINATION "${dir}")
  file(WRITE "${dir}/tarvik.html" "${page}")
  file(WRITE "${dir}/popup.html" "${popup}")
  file(WRITE "${dir}/options.html" "${options}")
  file(COPY "${ICONS}/16.png" "${ICONS}/32.png" "${ICONS}/48.png" "${ICONS}/128.png" DESTINATION "${dir}/icons")
endforeach()
file(WRITE "${CHROMIUM}/manifest.json" "${manifest}\n")
file(WRITE "${FIREFOX}/manifest.json" "${firefox_manifest}\n")

foreach(target CHROMIUM FIREFOX)
  set(dir "${${target}}")
  if(target STREQUAL "CHROMIUM")
    set(out "${ZIP}")
  else()
    set(out "${FIREFOX_ZIP}")
  endif()
  file(GLOB_RECURSE contents RELATIVE "${dir}" "${dir}/*")
  list(SORT contents)
  set(size 0)
  foreach(file IN LISTS contents)
    file(SIZE "${dir}/${file}" bytes)
    math(EXPR size "${size} + ${bytes}")
  endforeach()
  if(size GREATER LIMIT)
    message(FATAL_ERROR "${dir} holds ${size} bytes, over the limit of ${LIMIT}")
  endif()
  get_filename_component(packages "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${packages}")
  file(REMOVE "${out}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${out}" --format=zip -- ${contents}
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not zip ${dir}")
  endif()
  file(SIZE "${out}" zipped)
  message(STATUS "${dir}: ${size} bytes; ${out}: ${zipped} bytes")
endforeach()
