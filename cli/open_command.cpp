// tarvik-cli --open, --register-handler and --unregister-handler.

#include "cli/downloader.h"
#include "cli/handler.h"
#include "cli/io.h"
#include "cli/open.h"
#include "cli/run.h"
#include "platform/system_charsets.h"

namespace tarvik::cli {
namespace {

// The lines are joined first and go out in one Write. Its outcome does not reach the caller, so
// the exit status reflects the command alone.
void WriteLines(int fd, std::string_view prefix, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text.append(prefix).append(line).append("\n");
  OutputStream stream(fd);
  std::string reason;
  stream.Write(text, reason);
}

int StatusOf(OpenStatus status) {
  switch (status) {
    case OpenStatus::Opened:
      return kSuccess;
    case OpenStatus::Refused:
      return kLinkRefused;
    case OpenStatus::ConfigError:
      return kConfigError;
    case OpenStatus::DownloaderFailed:
      return kDownloaderFailed;
  }
  // Reached just for a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new status lacks a case.
  return kDownloaderFailed;
}

}  // namespace

// The caller must have checked that options.open is set, since it is dereferenced at once.
// Warnings and failures go both to `error` and to a desktop message; a link opened without
// warnings causes neither.
int OpenCommand(const Options& options, int error) {
  platform::SystemCharsets charsets;
  const reading::ReadOptions read_options{options.from, options.charset, options.strict};
  const OpenResult result = OpenLink(*options.open, read_options, options.downloader, charsets);
  std::vector<std::string> lines;
  for (const std::string& warning : result.warnings)
    lines.push_back(warning);
  if (result.status != OpenStatus::Opened)
    lines.push_back("cannot open the link: " + result.message);
  WriteLines(error, "tarvik-cli: ", lines);
  if (result.status != OpenStatus::Opened) {
    // Here the reason comes first and the warnings follow, the reverse of the order written to
    // `error`.
    std::string text = result.message;
    for (const std::string& warning : result.warnings)
      text.append("\n").append(warning);
    ShowDesktopMessage("Tarvik could not open the link", text);
  } else if (!result.warnings.empty()) {
    std::string text;
    for (const std::string& warning : result.warnings)
      text.append(text.empty() ? "" : "\n").append(warning);
    ShowDesktopMessage("Tarvik opened the link, with warnings", text);
  }
  return StatusOf(result.status);
}

// Any value other than Register unregisters, so this must not be called with Keep. The report goes
// to `output` as it is when done, and to `error` with the program's name before each line when
// not.
int HandlerCommand(const Options& options, int output, int error) {
  std::vector<std::string> report;
  const bool done = options.handler == Options::Handler::Register
                        ? RegisterHandler(/*force=*/false, report)
                        : UnregisterHandler(report);
  WriteLines(done ? output : error, done ? "" : "tarvik-cli: ", report);
  return done ? kSuccess : kDownloaderFailed;
}

}  // namespace tarvik::cli
