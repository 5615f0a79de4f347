/*
 * Takes one link from its text to a downloader's answer. OpenLink reads and judges the link in
 * ReadForHandoff, then loads the config, then calls HandOff, which starts a program or posts a
 * JSON-RPC call to aria2. Each step reports through a status or bool with a message, and the first
 * failure ends the run, so a refused link is reported without the config file being read. The RPC
 * way chains SplitHttpUrl, AddUriCall, HttpPost and Aria2Accepted, each relying on the success of
 * the one before.
 */
#include "cli/open.h"

#include "cli/downloader.h"
#include "cli/handler.h"
#include "conversion/link_schemes.h"
#include "reading/forms.h"
#include "reading/request.h"

namespace tarvik::cli {
namespace {

// An address as a message shows it: on one line, control characters as
// escapes, a long one cut short.
std::string Shown(std::string_view address) {
  constexpr size_t kShown = 100;
  std::string shown;
  // The limit counts bytes of the address before escaping, so the shown text may come out longer
  // than 100. An address of exactly 100 bytes gets no dots, one of 101 does.
  reading::AppendRequest(shown, address.substr(0, kShown));
  if (address.size() > kShown) shown += "...";
  return shown;
}

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE4 is negative and would pass the test below 0x20;
    // the cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out.append("\\u00");
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
}

// The string value of the first "key" in a JSON text, its simple escapes
// undone; empty when there is none. Enough for aria2's error messages.
std::string JsonStringAfter(std::string_view json, std::string_view key) {
  // A plain text search that knows no nesting, so the key is found inside aria2's "error" object
  // too. Just the first occurrence counts: if no colon and string follow it, the result is empty.
  const size_t at = json.find("\"" + std::string(key) + "\"");
  if (at == json.npos) return {};
  size_t i = json.find_first_not_of(" \t\r\n", at + key.size() + 2);
  if (i == json.npos || json[i] != ':') return {};
  i = json.find_first_not_of(" \t\r\n", i + 1);
  if (i == json.npos || json[i] != '"') return {};
  std::string value;
  // Stepping over a backslash keeps an escaped quote from ending the value: a\"b reads as a"b. A
  // text that ends before the closing quote gives what was read so far.
  for (++i; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    value += json[i];
  }
  return value;
}

}  // namespace

std::vector<std::string> HandledSchemes() {
  std::vector<std::string> schemes;
  for (const ConverterField field : kLinkFields) {
    const std::string_view prefix = SchemeOf(field).prefix;
    schemes.emplace_back(prefix.substr(0, prefix.find(':')));
  }
  return schemes;
}

// Nothing is written to `handoff` until all the checks have passed, so a refusal leaves it as it
// was. Success returns Opened without setting result.status, which keeps the value the caller gave
// it.
OpenStatus ReadForHandoff(std::string_view link, const reading::ReadOptions& options,
                          reading::Charsets& charsets, Handoff& handoff, OpenResult& result) {
  reading::Reader reader(options, charsets);
  reading::Reading reading;
  reader.Read(link, reading);
  result.warnings.clear();
  const auto labelled = [](const reading::Warning& warning) {
    return std::string(reading::LabelOf(warning.code)) + reading::MessageOf(warning);
  };
  if (!reading.ok()) {
    result.message = reading::MessageOf(*reading.error);
    return result.status = OpenStatus::Refused;
  }
  for (const reading::Warning& warning : reading.warnings) {
    // The first warning that means a damaged request becomes the message. The list is then rebuilt
    // from all the readings' warnings, since the loop has so far gathered just those before this
    // one, and the one in the message is not repeated.
    if (!reading::LeavesRequestWhole(warning.code)) {
      result.message = "the link cannot be read whole: " + reading::MessageOf(warning);
      result.warnings.clear();
      for (const reading::Warning& other : reading.warnings) {
        if (other != warning) result.warnings.push_back(labelled(other));
      }
      return result.status = OpenStatus::Refused;
    }
    result.warnings.push_back(labelled(warning));
  }
  if (!reading::IsHandedOn(reading.bytes)) {
    result.message = "not an http, https or ftp address: " + Shown(reading.bytes);
    return result.status = OpenStatus::Refused;
  }
  // AppendRequest adds to what is there, so a reused Handoff must be emptied first.
  handoff.request.clear();
  reading::AppendRequest(handoff.request, reading.bytes);
  handoff.name = reading::FileNameOf(reading.bytes, reading.charset, charsets);
  // A name is handed to programs as an argument of its own, where a leading
  // "-" would make it an option.
  if (!handoff.name.empty() && handoff.name.front() == '-') handoff.name.front() = '_';
  return OpenStatus::Opened;
}

// A status of ConfigError means that nothing was sent or started, because the settings for the
// chosen downloader do not suffice.
OpenStatus HandOff(const Handoff& handoff, const Config& config, std::string& message) {
  bool done = false;
  switch (config.downloader) {
    case Downloader::System:
      done = OpenWithSystem(handoff.request, message);
      break;
    case Downloader::Aria2c: {
      std::vector<std::string> command{config.aria2c};
      // Each option is one element with its value joined by "=", so a directory with blanks stays
      // a single argument. Unset values are left out, which leaves the choice to aria2c.
      if (!config.directory.empty()) command.push_back("--dir=" + config.directory);
      if (!handoff.name.empty()) command.push_back("--out=" + handoff.name);
      command.push_back(handoff.request);
      done = RunProgram(command, message);
      break;
    }
    case Downloader::Aria2Rpc: {
      std::string host, port, path;
      int status = 0;
      std::string answer;
      if (!SplitHttpUrl(config.rpc_url, host, port, path, message)) {
        message = "rpc-url: " + message;
        return OpenStatus::ConfigError;
      }
      // The && matters: `status` and `answer` are meaningful just when the post went through.
      // Whichever half fails has set `message`, which then gets the endpoint put before it.
      done = HttpPost(host, port, path, AddUriCall(handoff, config), status, answer, message) &&
             Aria2Accepted(status, answer, message);
      if (!done) message = "aria2 at " + config.rpc_url + ": " + message;
      break;
    }
    case Downloader::Command:
      if (config.command.empty()) {
        message = "the downloader is 'command', but the config file gives no command";
        return OpenStatus::ConfigError;
      }
      done = RunProgram(CommandFor(config.command, handoff.request, handoff.name), message);
      break;
  }
  return done ? OpenStatus::Opened : OpenStatus::DownloaderFailed;
}

// The reset comes first, so that no location for a config file, or no file there, leaves plain
// defaults and still counts as success. A file that exists but cannot be read is a failure.
bool LoadConfig(Config& config, std::string& message) {
  config = Config();
  const std::string path = ConfigPath();
  if (path.empty()) return true;
  std::string text;
  const FileRead read = ReadWholeFile(path, text, message);
  if (read != FileRead::Read) return read == FileRead::Missing;
  std::string reason;
  if (ParseConfig(text, config, reason)) return true;
  message = path + ": " + reason;
  return false;
}

OpenResult OpenLink(std::string_view link, const reading::ReadOptions& options,
                    std::optional<Downloader> downloader, reading::Charsets& charsets) {
  OpenResult result;
  Handoff handoff;
  if (ReadForHandoff(link, options, charsets, handoff, result) != OpenStatus::Opened) return result;
  Config config;
  if (!LoadConfig(config, result.message)) {
    result.status = OpenStatus::ConfigError;
    return result;
  }
  // Must follow LoadConfig, which overwrites the whole config.
  if (downloader) config.downloader = *downloader;
  result.status = HandOff(handoff, config, result.message);
  return result;
}

// With no secret and no directory, a file named a.bin gives params [["REQUEST"],{"out":"a.bin"}].
// The request sits in an array because aria2.addUri takes a list of addresses for one download.
std::string AddUriCall(const Handoff& handoff, const Config& config) {
  std::string call = R"({"jsonrpc":"2.0","id":"tarvik","method":"aria2.addUri","params":[)";
  if (!config.rpc_secret.empty()) {
    AppendJsonString(call, "token:" + config.rpc_secret);
    call += ',';
  }
  call += '[';
  AppendJsonString(call, handoff.request);
  call += "],{";
  bool first = true;
  const auto option = [&](std::string_view key, std::string_view value) {
    if (value.empty()) return;
    if (!first) call += ',';
    first = false;
    AppendJsonString(call, key);
    call += ':';
    AppendJsonString(call, value);
  };
  option("out", handoff.name);
  option("dir", config.directory);
  call += "}]}";
  return call;
}

bool SplitHttpUrl(std::string_view url, std::string& host, std::string& port, std::string& path,
                  std::string& error) {
  constexpr std::string_view kHttp = "http://";
  if (!reading::StartsWithIgnoringCase(url, kHttp)) {
    error = "'" + std::string(url) + "' is no http:// address (https is not supported)";
    return false;
  }
  std::string_view rest = url.substr(kHttp.size());
  const size_t path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  path = path_start == rest.npos ? "/" : std::string(rest.substr(path_start));
  std::string_view port_text;
  // A bracketed host has colons of its own, so the port is sought after the bracket: [::1]:6800
  // gives the host ::1, without brackets, and 6800.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == authority.npos) {
      error = "'" + std::string(url) + "' has an unclosed [";
      return false;
    }
    host = authority.substr(1, close - 1);
    authority.remove_prefix(close + 1);
    // Anything but a colon after the bracket empties the host, which the last check then refuses.
    if (!authority.empty() && authority.front() != ':') host.clear();
    if (!authority.empty()) port_text = authority.substr(1);
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != authority.npos) port_text = authority.substr(colon + 1);
  }
  port = port_text.empty() ? "80" : std::string(port_text);
  // The order keeps std::stol from throwing: by then the text is one to five digits, at most
  // 99999, and the range check follows.
  const bool numeric = port.find_first_not_of("0123456789") == port.npos && port.size() <= 5 &&
                       std::stol(port) > 0 && std::stol(port) < 65536;
  if (host.empty() || host.find('@') != host.npos || !numeric) {
    error = "'" + std::string(url) + "' names no host and port";
    return false;
  }
  return true;
}

// Both the status and a "result" member are needed. The member is looked for as text, without
// parsing the answer.
bool Aria2Accepted(int status, std::string_view answer, std::string& reason) {
  if (status == 200 && answer.find("\"result\"") != answer.npos) return true;
  reason = JsonStringAfter(answer, "message");
  if (reason.empty()) reason = "HTTP status " + std::to_string(status) + " without an answer";
  return false;
}

}  // namespace tarvik::cli
