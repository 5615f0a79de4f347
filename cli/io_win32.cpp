/*
 * Carries the streams on Windows handles, taking one of two paths fixed when a State is made.
 * Files and pipes pass bytes straight through ReadFile and WriteFile. A console trades UTF-16 with
 * the system, so Read converts to UTF-8 and Write converts from it. A character cut in two between
 * calls is kept in the State and joined to what comes next, which makes the order of calls on one
 * stream matter.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <io.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "cli/io.h"
#include "cli/wide.h"

namespace tarvik::cli {

// The first call measures and the second converts. Empty text returns early because the API treats
// a length of 0 as an error. With WC_ERR_INVALID_CHARS in `flags` a lone surrogate makes this
// fail; with 0 it is replaced.
bool ToUtf8(const wchar_t* text, size_t units, DWORD flags, std::string& out) {
  out.clear();
  if (units == 0) return true;
  const int size = static_cast<int>(units);
  const int bytes = WideCharToMultiByte(CP_UTF8, flags, text, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out.resize(static_cast<size_t>(bytes));
  return WideCharToMultiByte(CP_UTF8, flags, text, size, out.data(), bytes, nullptr, nullptr) ==
         bytes;
}

// The mirror of ToUtf8, also measuring first; MB_ERR_INVALID_CHARS in `flags` makes bad UTF-8 fail
// instead of being replaced.
bool ToWide(std::string_view text, DWORD flags, std::wstring& out) {
  out.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (units <= 0) return false;
  out.resize(static_cast<size_t>(units));
  return MultiByteToWideChar(CP_UTF8, flags, text.data(), size, out.data(), units) == units;
}

std::string ReasonOf(DWORD code) {
  wchar_t* message = nullptr;
  // The system allocates the text and stores its address in `message`, hence the cast and the
  // LocalFree below. Inserts are ignored because no arguments are passed to fill them.
  const DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason;
  if (units == 0 || !ToUtf8(message, units, 0, reason)) reason = "error " + std::to_string(code);
  LocalFree(message);
  // System messages end in a full stop and a line break.
  while (!reason.empty() && (reason.back() == '.' || reason.back() == '\r' ||
                             reason.back() == '\n' || reason.back() == ' '))
    reason.pop_back();
  return reason;
}

namespace {

// Console reads and writes go in pieces of this many UTF-16 units at most.
constexpr size_t kConsolePiece = 4096;

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  // GetConsoleMode succeeds only on a console, so a redirected standard stream is handled as
  // bytes.
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The length of `text` less an unfinished UTF-8 sequence at its end.
size_t WholeSequences(std::string_view text) {
  // Steps back over at most three continuation bytes to the lead byte and compares the length it
  // announces with what is there. For 61 E2 82 the lead E2 is found at back = 2 but wants 3 bytes,
  // so the result is 1; with AC added, back = 3 is enough and all 4 bytes count.
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

// Gives back what CommandLineToArgvW allocated, however the caller is left.
struct LocalFreeDeleter {
  void operator()(wchar_t** memory) const { LocalFree(memory); }
};

}  // namespace

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/, std::string& error) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreeDeleter> owned(
      CommandLineToArgvW(GetCommandLineW(), &count));
  wchar_t** const wide = owned.get();
  std::vector<std::string> arguments;
  if (!wide) {
    error = "cannot read the command line: " + ReasonOf(GetLastError());
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    std::string argument;
    // Strict conversion, since a replaced character would silently name another file. The
    // arguments before the bad one are still returned, so `error` is what tells of the failure.
    if (!ToUtf8(wide[i], std::wcslen(wide[i]), WC_ERR_INVALID_CHARS, argument)) {
      error = "argument " + std::to_string(i) + " is not valid UTF-16";
      break;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

struct InputStream::State {
  explicit State(HANDLE h, bool own = false) : handle(h), owned(own), console(IsConsole(h)) {}
  HANDLE handle;
  bool owned;
  bool console;
  // A console's Ctrl+Z ends its input, as the C runtime takes it.
  bool ended = false;
  // The first half of a surrogate pair whose second half is still to come.
  wchar_t high_surrogate = 0;
  std::wstring units;
};

InputStream::InputStream(int fd) : state_(new State(HandleOf(fd))) {}

InputStream::~InputStream() {
  if (state_->owned) CloseHandle(state_->handle);
}

bool InputStream::Open(const std::string& path, std::string& reason) {
  std::wstring wide;
  if (!ToWide(path, MB_ERR_INVALID_CHARS, wide)) {
    reason = "not a valid UTF-8 name";
    return false;
  }
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = ReasonOf(GetLastError());
    return false;
  }
  // Replacing the whole State also drops a held surrogate and the end mark of the previous input.
  if (state_->owned) CloseHandle(state_->handle);
  *state_ = State(handle, true);
  return true;
}

long InputStream::Read(char* buffer, size_t size, std::string& reason) {
  State& s = *state_;
  if (!s.console) {
    DWORD got = 0;
    // Held to 1 GiB so that the count fits a long, which has 32 bits on Windows.
    const auto wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (ReadFile(s.handle, buffer, wanted, &got, nullptr)) return static_cast<long>(got);
    const DWORD code = GetLastError();
    // The writing end of a pipe closed: the end of the input.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    reason = ReasonOf(code);
    return -1;
  }
  // Each unit gives at most three bytes of UTF-8 (a surrogate pair four).
  const size_t room = std::min(size / 3 - 1, kConsolePiece);
  std::string utf8;
  // A read that brings only the first half of a pair converts to nothing. Returning 0 then would
  // look like the end of the input, so it reads again.
  while (utf8.empty()) {
    if (s.ended) return 0;
    s.units.assign(1, s.high_surrogate);
    const size_t kept = s.high_surrogate ? 1 : 0;
    // The held unit and the new ones come to at most size / 3, so their UTF-8 fits `buffer`. With
    // size 8, room is 1: two units at most, 6 bytes.
    s.units.resize(kept + room);
    DWORD got = 0;
    if (!ReadConsoleW(s.handle, s.units.data() + kept, static_cast<DWORD>(room), &got, nullptr)) {
      reason = ReasonOf(GetLastError());
      return -1;
    }
    if (got == 0) return 0;
    s.units.resize(kept + got);
    // Text before Ctrl+Z is still delivered, and the next Read returns 0. The search starts after
    // the held unit, which was checked when it arrived.
    if (const size_t end = s.units.find(L'\x1A', kept); end != s.units.npos) {
      s.units.resize(end);
      s.ended = true;
    }
    s.high_surrogate = 0;
    // For U+1F600, a read ending in D83D holds it back, and the next puts it before DE00. After
    // Ctrl+Z no second half can follow, so nothing is held.
    if (!s.ended && !s.units.empty() && s.units.back() >= 0xD800 && s.units.back() <= 0xDBFF) {
      s.high_surrogate = s.units.back();
      s.units.pop_back();
    }
    // A lone surrogate, which no UTF-8 can carry, becomes U+FFFD.
    ToUtf8(s.units.data(), s.units.size(), 0, utf8);
  }
  std::copy(utf8.begin(), utf8.end(), buffer);
  return static_cast<long>(utf8.size());
}

bool InputStream::Seekable(long long& offset) {
  LARGE_INTEGER at;
  if (state_->console || GetFileType(state_->handle) != FILE_TYPE_DISK ||
      !SetFilePointerEx(state_->handle, LARGE_INTEGER{}, &at, FILE_CURRENT))
    return false;
  offset = at.QuadPart;
  return true;
}

// On a handle opened for synchronous reads, a read at an offset moves the
// file pointer too, which is why Seek sets it afterwards.
long InputStream::ReadAt(char* buffer, size_t size, long long offset, std::string& reason) {
  // The offset goes in as two 32-bit halves: 5 GiB is OffsetHigh 1 and Offset 0x40000000. The
  // structure is local, so threads reading at once do not share it.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (ReadFile(state_->handle, buffer, wanted, &got, &at)) return static_cast<long>(got);
  const DWORD code = GetLastError();
  // With an offset given, a read at or past the end fails with this code instead of succeeding
  // with 0 bytes.
  if (code == ERROR_HANDLE_EOF) return 0;
  reason = ReasonOf(code);
  return -1;
}

bool InputStream::Seek(long long offset, std::string& reason) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (SetFilePointerEx(state_->handle, to, nullptr, FILE_BEGIN)) return true;
  reason = ReasonOf(GetLastError());
  return false;
}

// An anonymous pipe's size is set where it is made.
void InputStream::PreferLargePipe() {}

struct OutputStream::State {
  explicit State(HANDLE h) : handle(h), console(IsConsole(h)) {}
  HANDLE handle;
  bool console;
  // The start of a UTF-8 sequence whose end is still to come.
  std::string unfinished;
  std::wstring units;
};

OutputStream::OutputStream(int fd) : state_(new State(HandleOf(fd))) {}

OutputStream::~OutputStream() = default;

void OutputStream::PreferLargePipe() {}

OutputStream::Status OutputStream::Write(std::string_view bytes, std::string& reason) {
  State& s = *state_;
  if (!s.console) {
    while (!bytes.empty()) {
      DWORD written = 0;
      const auto size = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
      if (!WriteFile(s.handle, bytes.data(), size, &written, nullptr) || written == 0) {
        const DWORD code = GetLastError();
        // Both codes mean that the reader has gone, which is reported apart from a failure and
        // without a reason.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA) return Status::Closed;
        reason = ReasonOf(code);
        return Status::Failed;
      }
      bytes.remove_prefix(written);
    }
    return Status::Ok;
  }
  // Declared out here because `bytes` may view it until the loop below ends.
  std::string joined;
  if (!s.unfinished.empty()) {
    joined = s.unfinished + std::string(bytes);
    s.unfinished.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, kConsolePiece);
    piece = piece.substr(0, WholeSequences(piece));
    // The cut takes off at most three bytes, so a piece is empty only when all that remains is the
    // start of one character. If C3 ends one call and A9 begins the next, C3 waits here and both
    // are shown together.
    if (piece.empty()) {
      s.unfinished.assign(bytes);
      break;
    }
    bytes.remove_prefix(piece.size());
    ToWide(piece, 0, s.units);
    // The console may take fewer units than offered, so `at` moves on by what was written.
    for (size_t at = 0; at < s.units.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(s.handle, s.units.data() + at, static_cast<DWORD>(s.units.size() - at),
                         &written, nullptr) ||
          written == 0) {
        reason = ReasonOf(GetLastError());
        return Status::Failed;
      }
      at += written;
    }
  }
  return Status::Ok;
}

}  // namespace tarvik::cli
