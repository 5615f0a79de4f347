# What the scripts that write the page (web/inline.cmake) and the extension's
# pages (extension/assemble.cmake) put together from their sources.

# Replaces `_placeholder` by `_text` in the variable named `_var`, the text of
# the file `_file`. Fails when the placeholder is not there: a page whose
# placeholder was renamed would otherwise go out without what it stands for.
# The names inside start with _, so that they do not hide the caller's
# variable.
function(tarvik_fill _var _file _placeholder _text)
  set(_filled "${${_var}}")
  string(FIND "${_filled}" "${_placeholder}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${_file} has no ${_placeholder}")
  endif()
  string(REPLACE "${_placeholder}" "${_text}" _filled "${_filled}")
  set(${_var} "${_filled}" PARENT_SCOPE)
endfunction()

# Reads `_path` into `_var` with the charset choices in place of
# <!--CHARSETS-->: the file CHARSETS, which web/charset_options.js writes from
# the module (the page's switch and the extension's default charset offer
# the same ones).
function(tarvik_read_with_charsets _var _path)
  file(READ "${_path}" _read)
  file(READ "${CHARSETS}" _charsets)
  string(STRIP "${_charsets}" _charsets)
  get_filename_component(_name "${_path}" NAME)
  tarvik_fill(_read "${_name}" "<!--CHARSETS-->" "${_charsets}")
  set(${_var} "${_read}" PARENT_SCOPE)
endfunction()
