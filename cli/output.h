#pragma once
// Where tarvik-cli's converted text goes, in pieces: standard output, the
// error stream, or a string. The converter appends each piece as soon as it
// is built, so that a long line's forms never have to be held together; a
// sink decides how to buffer and write them.

#include <string>
#include <string_view>

namespace tarvik::cli {

class Output {
 public:
  virtual ~Output() = default;
  virtual void Append(std::string_view bytes) = 0;
};

// Keeps everything appended, for tests and for callers that want a string.
class StringOutput final : public Output {
 public:
  void Append(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace tarvik::cli
