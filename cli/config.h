#pragma once
// The user's choice of downloader for links opened with Tarvik: a few
// "key = value" lines, the same on Linux ($XDG_CONFIG_HOME/tarvik/config) and
// Windows (%APPDATA%\Tarvik\config). Blank lines and lines starting with "#"
// are passed over; blanks around keys and values go. An unknown key, a key
// given twice or an unknown downloader is an error with its line number: a
// setting that is silently ignored would send downloads somewhere else.
//
//   downloader = system | aria2c | aria2-rpc | command   (default: system)
//   aria2c     = the aria2c program                       (default: aria2c)
//   directory  = where aria2 saves                        (default: aria2's own)
//   rpc-url    = aria2's JSON-RPC endpoint  (default: http://127.0.0.1:6800/jsonrpc)
//   rpc-secret = its --rpc-secret                         (default: none)
//   command    = a command line with {uri} and {name}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::cli {

enum class Downloader {
  System,    // the system's handler of the request's scheme (xdg-open, ShellExecuteW)
  Aria2c,    // the aria2c program, with --out= the readable name
  Aria2Rpc,  // aria2.addUri on a running aria2's JSON-RPC endpoint
  Command,   // the user's command line
};

struct Config {
  Downloader downloader = Downloader::System;
  std::string aria2c = "aria2c";
  std::string directory;
  std::string rpc_url = "http://127.0.0.1:6800/jsonrpc";
  std::string rpc_secret;
  // The words of `command`, as SplitCommandLine gives them.
  std::vector<std::string> command;
};

// The downloader that `name` names ("system", "aria2c", ...), or none.
std::optional<Downloader> DownloaderNamed(std::string_view name);
std::string_view DownloaderName(Downloader downloader);
// The names, as a message lists them: "system, aria2c, aria2-rpc, command".
std::string DownloaderNames();

// Reads the text of a config file into `config`; false with `error` set
// ("line N: REASON"). A byte-order mark and CRLF line ends are accepted.
bool ParseConfig(std::string_view text, Config& config, std::string& error);

// Splits a command line into words as the platform quotes them, and nothing
// more. POSIX: blanks separate words; '...' keeps everything inside as it
// is; "..." keeps everything but a backslash before " or \; a backslash
// outside quotes keeps the next character; false with `error` set on an
// unclosed quote. Windows: as CommandLineToArgvW reads a command line, so
// that "C:\Program Files\x\dl.exe" keeps its backslashes. Either way no
// variables, no globbing, no operators: ";", "|", "$(", "%" and "&" are
// characters like any other.
bool SplitCommandLine(std::string_view line, std::vector<std::string>& words, std::string& error);

// The words of a command with every "{uri}" and "{name}" in them replaced:
// a word stays one argument whatever the values hold.
std::vector<std::string> CommandFor(const std::vector<std::string>& words, std::string_view uri,
                                    std::string_view name);

}  // namespace tarvik::cli
