/*
 * Converts text between two encodings through iconv. The constructor opens one descriptor for a
 * fixed direction, Convert runs each text through it, and the destructor closes it. A failed open
 * raises nothing: it stays in the state as descriptor -1, and Convert then returns false for every
 * text.
 */
#include <errno.h>
#include <iconv.h>

#include "cli/charset.h"

namespace tarvik::cli {

struct CharsetConverter::State {
  iconv_t descriptor;
};

namespace {
const char* IconvName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Gbk:
      return "GBK";
    case Encoding::Gb18030:
      return "GB18030";
    case Encoding::Utf8:
      break;
  }
  return "UTF-8";
}
}  // namespace

// iconv_open takes the target encoding first, the reverse of this constructor's order.
CharsetConverter::CharsetConverter(Encoding from, Encoding to)
    : state_(new State{iconv_open(IconvName(to), IconvName(from))}) {}

CharsetConverter::~CharsetConverter() {
  if (state_->descriptor != reinterpret_cast<iconv_t>(-1)) iconv_close(state_->descriptor);
}

bool CharsetConverter::Convert(std::string_view in, std::string& out) {
  out.clear();
  if (state_->descriptor == reinterpret_cast<iconv_t>(-1)) return false;
  // Returns the descriptor to its initial state, as it serves text after text and a failed call
  // can leave it in the middle of one.
  iconv(state_->descriptor, nullptr, nullptr, nullptr, nullptr);
  // GBK to UTF-8 grows a text by at most half; UTF-8 to GBK never grows it.
  out.resize(in.size() * 2 + 4);
  char* source = const_cast<char*>(in.data());
  size_t source_left = in.size();
  char* target = out.data();
  size_t target_left = out.size();
  const size_t done = iconv(state_->descriptor, &source, &source_left, &target, &target_left);
  if (done == static_cast<size_t>(-1) || source_left != 0) return false;
  // Shift sequences, for encodings that have them.
  if (iconv(state_->descriptor, nullptr, nullptr, &target, &target_left) ==
      static_cast<size_t>(-1)) {
    return false;
  }
  out.resize(out.size() - target_left);
  return true;
}

}  // namespace tarvik::cli
