#pragma once
// Opening one link with the user's downloader, for tarvik-cli --open and
// tarvik-open.exe: the link is read as every other input is (tolerantly,
// with warnings), and the exact request of its address (what --to uri
// writes) goes to the downloader that the config file names, with the
// readable file name where the downloader takes one.
//
// Only http, https and ftp addresses are handed on. A link that could not be
// read whole (a Base64 text cut short or holding a stray character, missing
// markers, no address) is refused too: its address would be a wrong or cut
// one. Repairs of the Base64 text and a charset that does not fit are
// warnings: the request is whole, only the name may read wrongly.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config.h"
#include "reading/charsets.h"
#include "reading/reader.h"

namespace tarvik::cli {

enum class OpenStatus {
  Opened,
  Refused,           // no http, https or ftp address, or a link not read whole
  ConfigError,       // the config file cannot be read or is wrong
  DownloaderFailed,  // the downloader could not be started, or reported a failure
};

struct OpenResult {
  OpenStatus status = OpenStatus::Opened;
  // The reading's warnings and notes, one line each, as reading/warnings.h
  // renders them in English after their label ("warning: ", "note: ").
  std::vector<std::string> warnings;
  // Why nothing was opened; empty when it was.
  std::string message;
};

// What a downloader is handed for one address.
struct Handoff {
  // The exact request (reading/request.h AppendRequest).
  std::string request;
  // The readable name to save it under; empty when the address names no file.
  std::string name;
};

// Reads `link` into `handoff`; Refused (with the reason in `result`) when it
// must not be handed on.
OpenStatus ReadForHandoff(std::string_view link, const reading::ReadOptions& options,
                          reading::Charsets& charsets, Handoff& handoff, OpenResult& result);

// Hands `handoff` to the downloader of `config`: Opened or DownloaderFailed,
// with the reason in `message`.
OpenStatus HandOff(const Handoff& handoff, const Config& config, std::string& message);

// Reads the config file (ConfigPath); a missing file gives the defaults.
// False with `message` set ("CONFIG: line 3: ...").
bool LoadConfig(Config& config, std::string& message);

// The whole way: reads the config, then the link, then hands it on.
// `downloader`, when given, stands for the config's choice this once.
OpenResult OpenLink(std::string_view link, const reading::ReadOptions& options,
                    std::optional<Downloader> downloader, reading::Charsets& charsets);

// The body of aria2's JSON-RPC call aria2.addUri for `handoff`: the secret
// token first where there is one, then the request, then the options "out"
// (the name) and "dir" (config.directory) where they are set.
std::string AddUriCall(const Handoff& handoff, const Config& config);

// The parts of an "http://HOST[:PORT][/PATH]" endpoint (a bracketed IPv6
// HOST too); false with `error` set for anything else.
bool SplitHttpUrl(std::string_view url, std::string& host, std::string& port, std::string& path,
                  std::string& error);

// Whether aria2's answer to a call says it took the download; else `reason`
// is its error message, or what was wrong with the answer.
bool Aria2Accepted(int status, std::string_view answer, std::string& reason);

}  // namespace tarvik::cli
