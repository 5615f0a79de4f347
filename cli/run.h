#pragma once
// tarvik-cli as a whole, over file descriptors: reads the inputs (the TEXT
// operands, then the lines of each -i FILE; with neither, the lines of
// `input`), writes each one's result to `output` as the inputs arrive, and
// reports on `error`, each message prefixed "tarvik-cli: " (and the FILE's
// name while one is read).
//
// A read error ends that input ("read error: REASON"); the line it cut is
// not converted, and the next FILE is read. A write error ends the run
// ("write error: REASON"; a closed pipe quietly). A line too long to convert
// in memory gives "line N: too long to convert in memory" and an empty line
// in its place; the other lines go on.

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tarvik::cli {

enum ExitStatus : int {
  kSuccess = 0,
  kInputFailed = 1,  // an input failed --strict or was too long for memory
  kUsageError = 2,
  kIoError = 3,  // a read or write error (also an input that cannot be opened)
  // --open only:
  kLinkRefused = 4,       // no http, https or ftp address, or a link not read whole
  kDownloaderFailed = 5,  // the downloader (or, registering, xdg-mime) failed
  kConfigError = 6,       // the config file cannot be read or is wrong
};

int Main(const std::vector<std::string>& arguments, int input, int output, int error);

// --open LINK: messages on `error`, and where no terminal shows them, as a
// desktop notification too.
int OpenCommand(const Options& options, int error);

// --register-handler, --unregister-handler: what was done on `output`, or
// on `error` when something failed.
int HandlerCommand(const Options& options, int output, int error);

// Writes "tarvik-cli: MESSAGE (tarvik-cli --help for usage)"; returns kUsageError.
int UsageError(std::string_view message, int error);

}  // namespace tarvik::cli
