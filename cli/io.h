#pragma once
// Bytes in and out of tarvik-cli, the same on POSIX and Windows: the command
// line, the standard streams and named files. A read returns what has
// arrived, so that output can follow input line by line; every failure comes
// with the system's reason ("Is a directory", "No space left on device").
//
// On Windows a console holds text, not bytes: reading one gives its
// characters as UTF-8 (ReadConsoleW), and text written to one is taken as
// UTF-8 and shown through WriteConsoleW, so that every name shows right in any
// code page (bytes that are not UTF-8 show as U+FFFD). Files and pipes are
// read and written as bytes everywhere.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::cli {

// The arguments after the program's name, as UTF-8. On Windows they come from
// the UTF-16 command line, not from `argv`, whose ANSI code page cannot hold
// every name. Sets `error` when an argument is not valid text.
std::vector<std::string> CommandLineArguments(int argc, char** argv, std::string& error);

class InputStream {
 public:
  // Reads the open descriptor `fd` (0: standard input), which it does not close.
  explicit InputStream(int fd);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Reads the file `path` (UTF-8) instead, closed with this object; false,
  // with `reason` set, when it cannot be opened.
  bool Open(const std::string& path, std::string& reason);

  // Reads up to `size` bytes, `size` at least 8; returns the count, 0 at the
  // end of the input, -1 on error with `reason` set.
  long Read(char* buffer, size_t size, std::string& reason);

  // Whether the stream is a file that can be read at any place (not a pipe,
  // a terminal or a console), and then in `offset` the place Read reads on
  // from. Several threads may then read it with ReadAt at once.
  bool Seekable(long long& offset);
  // As Read, from `offset` on; where Read reads on from is left to Seek.
  long ReadAt(char* buffer, size_t size, long long offset, std::string& reason);
  // Makes Read read on from `offset`.
  bool Seek(long long offset, std::string& reason);
  // Where the stream is a pipe, asks for room for 1 MiB in it (Linux),
  // so that a read brings more of what the other end wrote.
  void PreferLargePipe();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class OutputStream {
 public:
  // Writes to the open descriptor `fd` (1, 2), which it does not close.
  explicit OutputStream(int fd);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  enum class Status {
    Ok,
    Closed,  // the reading end of a pipe went away
    Failed,  // `reason` says why
  };
  // Writes all of `bytes`.
  Status Write(std::string_view bytes, std::string& reason);
  // Where the stream is a pipe, asks for room for 1 MiB in it (Linux),
  // so that a large write wakes the other end fewer times.
  void PreferLargePipe();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvik::cli
