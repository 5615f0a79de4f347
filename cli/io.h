#pragma once
// Unbuffered reads and writes on file descriptors, the same on POSIX and
// Windows: reads return what has arrived, so that output can follow input
// line by line.

#include <cstddef>

namespace tarvik::cli {

// Standard input and output in binary mode (no CRLF translation on Windows).
void UseBinaryStandardStreams();

// Reads up to `size` bytes; returns the count, 0 at the end, -1 on error.
long ReadSome(int fd, char* buffer, size_t size);

// Writes all `size` bytes; returns false on error (a closed pipe included).
bool WriteAll(int fd, const char* data, size_t size);

}  // namespace tarvik::cli
