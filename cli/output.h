#pragma once
// Where tarvik-cli's converted text goes, in pieces: standard output, the
// error stream, or a string. The converter appends each piece as soon as it
// is built, so that a long line's forms never have to be held together; a
// sink decides how to buffer and write them.

#include <cstring>
#include <string>
#include <string_view>

namespace tarvik::cli {

class Output {
 public:
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  virtual ~Output() = default;

  // Appends `bytes`: copied in place into the room left in the sink's buffer
  // where they fit, as most pieces do (a few for each input, too many for a
  // call each), else handed to the sink.
  void Append(std::string_view bytes) {
    // An empty piece wraps around to the largest size and goes through
    // Overflow, which passes over it.
    if (bytes.size() - 1 < static_cast<size_t>(limit_ - end_)) {
      std::memcpy(end_, bytes.data(), bytes.size());
      end_ += bytes.size();
      return;
    }
    Overflow(bytes);
  }

  // Room for `size` bytes at the end of the output, written in place and
  // then kept with Commit; null where the sink has none so large.
  char* Room(size_t size) {
    if (size <= static_cast<size_t>(limit_ - end_)) return end_;
    return MoreRoom(size);
  }
  // Keeps the first `size` bytes written to the Room.
  void Commit(size_t size) { end_ += size; }

 protected:
  Output() = default;

  // The room that Append fills in place: from `end`, up to `limit`.
  void SetRoom(char* end, char* limit) {
    end_ = end;
    limit_ = limit;
  }
  char* end() const { return end_; }

 private:
  // Takes a piece that does not fit in the room left (or is empty).
  virtual void Overflow(std::string_view bytes) = 0;
  // Makes room for `size` bytes where the sink can.
  virtual char* MoreRoom(size_t /*size*/) { return nullptr; }

  char* end_ = nullptr;
  char* limit_ = nullptr;
};

// Keeps everything appended, for tests and for callers that want a string.
class StringOutput final : public Output {
 public:
  std::string text;

 private:
  void Overflow(std::string_view bytes) override { text.append(bytes); }
};

}  // namespace tarvik::cli
