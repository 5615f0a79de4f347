/*
 * Carries the input and output streams on plain file descriptors. Calls that a signal interrupts
 * are made again, and other failures give strerror's text as the reason. Read and Seek work on the
 * descriptor's own offset, while ReadAt names its place in the call and leaves that offset alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/io.h"

namespace tarvik::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv, std::string& /*error*/) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

namespace {

// Room for a pool's block in one go. Where the system refuses it (a user
// holding many pipes), the pipe keeps its size: nothing is lost but time.
void PreferLargePipe(int fd) {
#ifdef F_SETPIPE_SZ
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
  (void)fd;
#endif
}

}  // namespace

struct InputStream::State {
  int fd;
  // Set only by Open; a descriptor given to the constructor stays the caller's to close.
  bool owned = false;
};

InputStream::InputStream(int fd) : state_(new State{fd}) {}

InputStream::~InputStream() {
  if (state_->owned) close(state_->fd);
}

bool InputStream::Open(const std::string& path, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // The old descriptor goes only once the new one is open, so a failed Open leaves the stream as
  // it was.
  if (state_->owned) close(state_->fd);
  *state_ = State{fd, true};
  return true;
}

long InputStream::Read(char* buffer, size_t size, std::string& reason) {
  for (;;) {
    const ssize_t got = read(state_->fd, buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) {
      reason = std::strerror(errno);
      return -1;
    }
  }
}

bool InputStream::Seekable(long long& offset) {
  struct stat status;
  if (fstat(state_->fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Moving by 0 from the current place reports the offset without changing it.
  const off_t at = lseek(state_->fd, 0, SEEK_CUR);
  if (at < 0) return false;
  offset = static_cast<long long>(at);
  return true;
}

long InputStream::ReadAt(char* buffer, size_t size, long long offset, std::string& reason) {
  for (;;) {
    // pread does not touch the shared offset, so threads reading at once cannot disturb each
    // other.
    const ssize_t got = pread(state_->fd, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) {
      reason = std::strerror(errno);
      return -1;
    }
  }
}

bool InputStream::Seek(long long offset, std::string& reason) {
  if (lseek(state_->fd, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
  reason = std::strerror(errno);
  return false;
}

void InputStream::PreferLargePipe() {
  tarvik::cli::PreferLargePipe(state_->fd);
}

struct OutputStream::State {
  int fd;
};

OutputStream::OutputStream(int fd) : state_(new State{fd}) {}

OutputStream::~OutputStream() = default;

void OutputStream::PreferLargePipe() {
  tarvik::cli::PreferLargePipe(state_->fd);
}

OutputStream::Status OutputStream::Write(std::string_view bytes, std::string& reason) {
  while (!bytes.empty()) {
    const ssize_t written = write(state_->fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // EPIPE is seen only while SIGPIPE is ignored, blocked or handled; by default the signal ends
    // the process first.
    if (written < 0 && errno == EPIPE) return Status::Closed;
    if (written <= 0) {
      // errno is set only by a failed call, so a write of 0 bytes needs its own words.
      reason = written < 0 ? std::strerror(errno) : "nothing written";
      return Status::Failed;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return Status::Ok;
}

}  // namespace tarvik::cli
