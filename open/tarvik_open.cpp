/*
 * Turns a command line into one action and an exit status. Run rules out a command line that could
 * not be read, then tries the two registration switches, and takes a single non-empty argument
 * left over as a link for Open. Failures and registration reports go through Tell, which writes to
 * standard error before it shows its box, while a link that opens returns silently. No state is
 * kept between calls.
 */
#include "open/tarvik_open.h"

#include <windows.h>

#include "cli/handler.h"
#include "cli/open.h"
#include "cli/run.h"
#include "platform/system_charsets.h"
#include "cli/wide.h"

namespace tarvik::open {
namespace {

constexpr char kUsage[] =
    "Usage:\n"
    "  tarvik-open.exe LINK\n"
    "  tarvik-open.exe /register [/force]\n"
    "  tarvik-open.exe /unregister";

// Standard error where there is one: a redirection Wine or a caller set up,
// else the console of the program that started this one.
HANDLE ErrorStream() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return handle;
  // This fails when the parent has no console, and the null then makes Tell skip the stream and
  // show only the box. CreateFileW reports failure as INVALID_HANDLE_VALUE instead, so Tell tests
  // for both.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
  return CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Shows `text` in a message box under `title`, and writes it to standard
// error, each line prefixed "tarvik-open: ".
void Tell(const std::string& title, const std::string& text, bool failure) {
  if (const HANDLE stream = ErrorStream(); stream != nullptr && stream != INVALID_HANDLE_VALUE) {
    std::string lines;
    size_t start = 0;
    // With "a\nb" (size 3) the passes start at 0 and 2, and the next start, 4, ends the loop. The
    // <= lets an empty text still give one prefixed line.
    while (start <= text.size()) {
      const size_t end = std::min(text.find('\n', start), text.size());
      lines.append("tarvik-open: ").append(text, start, end - start).append("\n");
      start = end + 1;
    }
    DWORD mode = 0;
    DWORD written = 0;
    // GetConsoleMode succeeds only on a console, which takes UTF-16; a file or pipe gets the bytes
    // of `lines` unchanged.
    if (GetConsoleMode(stream, &mode)) {
      std::wstring wide;
      cli::ToWide(lines, 0, wide);
      WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      WriteFile(stream, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    }
  }
  std::wstring wide_title;
  std::wstring wide_text;
  cli::ToWide(title, 0, wide_title);
  cli::ToWide(text, 0, wide_text);
  // Blocks until the user closes the box, so the exit status reaches the caller only after that.
  MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(),
              MB_OK | MB_SETFOREGROUND | (failure ? MB_ICONWARNING : MB_ICONINFORMATION));
}

int Open(const std::string& link) {
  platform::SystemCharsets charsets;
  const cli::OpenResult result =
      cli::OpenLink(link, reading::ReadOptions{}, std::nullopt, charsets);
  switch (result.status) {
    case cli::OpenStatus::Opened:
      return cli::kSuccess;
    case cli::OpenStatus::Refused:
    case cli::OpenStatus::ConfigError:
    case cli::OpenStatus::DownloaderFailed:
      break;
  }
  std::string text = result.message;
  for (const std::string& warning : result.warnings)
    text.append("\n").append(warning);
  Tell("Tarvik could not open the link", text, true);
  // The status is mapped to an exit code only once the message has been shown.
  switch (result.status) {
    case cli::OpenStatus::Opened:
      break;
    case cli::OpenStatus::Refused:
      return cli::kLinkRefused;
    case cli::OpenStatus::ConfigError:
      return cli::kConfigError;
    case cli::OpenStatus::DownloaderFailed:
      return cli::kDownloaderFailed;
  }
  return cli::kDownloaderFailed;
}

bool IsSwitch(const std::string& argument, const char* name) {
  // The -1 lengths mean null-terminated strings. A failed comparison returns 0, which counts as no
  // match.
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, argument.c_str(), -1, name, -1) ==
         CSTR_EQUAL;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, const std::string& error) {
  if (!error.empty()) {
    Tell("Tarvik", error, true);
    return cli::kUsageError;
  }
  const bool registering = !arguments.empty() && IsSwitch(arguments[0], "/register");
  // "/unregister" counts only when alone: with a second argument it falls through to the "No link
  // to open." message.
  if (registering || (arguments.size() == 1 && IsSwitch(arguments[0], "/unregister"))) {
    const bool force = arguments.size() == 2 && IsSwitch(arguments[1], "/force");
    // "/register /x" has two arguments without `force`, so it gets the usage text, as three or
    // more do.
    if (arguments.size() > (registering ? 2u : 1u) || (arguments.size() == 2 && !force)) {
      Tell("Tarvik", kUsage, true);
      return cli::kUsageError;
    }
    std::vector<std::string> report;
    const bool done =
        registering ? cli::RegisterHandler(force, report) : cli::UnregisterHandler(report);
    std::string text;
    for (const std::string& line : report)
      text.append(text.empty() ? "" : "\n").append(line);
    Tell(registering ? "Tarvik: registering the link handler"
                     : "Tarvik: unregistering the link handler",
         text, !done);
    return done ? cli::kSuccess : cli::kDownloaderFailed;
  }
  if (arguments.size() != 1 || arguments[0].empty()) {
    Tell("Tarvik", std::string("No link to open.\n") + kUsage, true);
    return cli::kUsageError;
  }
  return Open(arguments[0]);
}

}  // namespace tarvik::open
