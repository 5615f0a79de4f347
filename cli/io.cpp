/*
 * Moves raw bytes through file descriptors, with one body for the Windows C runtime and one for
 * POSIX behind the same signatures. ReadSome hands back a single read, which may be short, while
 * WriteAll loops until everything is out or a write fails.
 */
#include "cli/io.h"

#include <cerrno>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvik::cli {

#if defined(_WIN32)

void UseBinaryStandardStreams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}

long ReadSome(int fd, char* buffer, size_t size) {
  // _read returns an int, so a request is held to 1 GiB to keep the count in range.
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _read(fd, buffer, chunk);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int written = _write(fd, data, chunk);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

#else

void UseBinaryStandardStreams() {}

long ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing counts as failure, since the loop would otherwise never move on.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

#endif

}  // namespace tarvik::cli
