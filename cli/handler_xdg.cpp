#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "cli/downloader.h"
#include "cli/handler.h"

namespace tarvik::cli {
namespace {

constexpr char kDesktopFile[] = "tarvik-open.desktop";

std::string Variable(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

std::string ConfigHome() {
  return Variable("XDG_CONFIG_HOME", Home() + "/.config");
}

std::string DataHome() {
  return Variable("XDG_DATA_HOME", Home() + "/.local/share");
}

// The folders that desktop files are looked up in, the user's first.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders{DataHome() + "/applications"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view folder = list.substr(0, colon);
    if (!folder.empty()) folders.push_back(std::string(folder) + "/applications");
    list.remove_prefix(colon == list.npos ? list.size() : colon + 1);
  }
  return folders;
}

std::string TypeOf(const std::string& scheme) {
  return "x-scheme-handler/" + scheme;
}

// The default application of `type` as xdg-mime finds it; empty for none.
std::string DefaultOf(const std::string& type) {
  std::string output;
  std::string reason;
  if (!RunProgram({"xdg-mime", "query", "default", type}, reason, &output)) return {};
  while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
    output.pop_back();
  return output;
}

std::string RecordPath() {
  return ConfigHome() + "/tarvik/previous-handlers";
}

// "TYPE=APPLICATION" lines: the defaults that registering replaced.
std::map<std::string, std::string> ReadRecord() {
  std::map<std::string, std::string> record;
  std::string text;
  std::string reason;
  if (ReadWholeFile(RecordPath(), text, reason) != FileRead::Read) return record;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != line.npos) record[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return record;
}

// Replaces the file `path` by `text` as a whole, so that a reader sees the
// old file or the new one.
bool Rewrite(const std::string& path, const std::string& text, std::string& reason) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  const std::string temporary = path + ".tarvik-new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      reason = "cannot write " + temporary;
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    reason = "cannot replace " + path + ": " + error.message();
    return false;
  }
  return true;
}

bool WriteRecord(const std::map<std::string, std::string>& record, std::string& reason) {
  std::string text;
  for (const auto& [type, application] : record)
    text.append(type).append("=").append(application).append("\n");
  return Rewrite(RecordPath(), text, reason);
}

// Takes tarvik-open.desktop out of the default applications of `type` in the
// mimeapps.list at `path`, putting `previous` (where not empty) in its place,
// and leaves every other line and entry as it was.
bool RestoreDefault(const std::string& path, const std::string& type, const std::string& previous,
                    std::string& reason) {
  std::string text;
  const FileRead read = ReadWholeFile(path, text, reason);
  if (read != FileRead::Read) return read == FileRead::Missing;
  std::string kept;
  bool in_defaults = false;
  bool changed = false;
  const std::string key = type + "=";
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == rest.npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (!line.empty() && line.front() == '[') {
      in_defaults = line.substr(0, 22) == "[Default Applications]";
    } else if (in_defaults && line.substr(0, key.size()) == key) {
      std::string_view value = line.substr(key.size());
      const bool line_break = !value.empty() && value.back() == '\n';
      if (line_break) value.remove_suffix(1);
      std::vector<std::string_view> entries;
      bool ours = false;
      while (!value.empty()) {
        const size_t semicolon = value.find(';');
        entries.push_back(value.substr(0, semicolon));
        value.remove_prefix(semicolon == value.npos ? value.size() : semicolon + 1);
      }
      std::string others;
      for (const std::string_view entry : entries) {
        if (entry == kDesktopFile) {
          ours = true;
          const bool listed = std::find(entries.begin(), entries.end(), previous) != entries.end();
          if (previous.empty() || listed) continue;
          others.append(others.empty() ? "" : ";").append(previous);
        } else if (!entry.empty()) {
          others.append(others.empty() ? "" : ";").append(entry);
        }
      }
      if (ours) {
        changed = true;
        if (!others.empty()) kept.append(key).append(others).append(line_break ? "\n" : "");
        continue;
      }
    }
    kept.append(line);
  }
  if (!changed) return true;
  return Rewrite(path, kept, reason);
}

}  // namespace

bool RegisterHandler(bool /*force*/, std::vector<std::string>& report) {
  bool installed = false;
  std::string looked;
  for (const std::string& folder : ApplicationFolders()) {
    std::error_code error;
    installed = installed || std::filesystem::exists(folder + "/" + kDesktopFile, error);
    looked.append(looked.empty() ? "" : ", ").append(folder);
  }
  if (!installed) {
    report.push_back(std::string(kDesktopFile) + " is not installed (looked in " + looked + ")");
    return false;
  }
  std::map<std::string, std::string> record = ReadRecord();
  std::vector<std::string> command{"xdg-mime", "default", kDesktopFile};
  std::vector<std::string> before;
  for (const std::string& scheme : HandledSchemes()) {
    const std::string type = TypeOf(scheme);
    before.push_back(DefaultOf(type));
    // Registering again keeps the handler that the first time replaced.
    if (before.back() != kDesktopFile) record[type] = before.back();
    command.push_back(type);
  }
  std::string reason;
  if (!WriteRecord(record, reason) || !RunProgram(command, reason)) {
    report.push_back(reason);
    return false;
  }
  bool ok = true;
  size_t index = 0;
  for (const std::string& scheme : HandledSchemes()) {
    const std::string now = DefaultOf(TypeOf(scheme));
    const std::string& was = before[index++];
    if (now != kDesktopFile) {
      report.push_back(scheme + ": xdg-mime left " + (now.empty() ? "no handler" : now) +
                       " as the handler");
      ok = false;
    } else if (was == kDesktopFile) {
      // Registered before, or the one installed entry that names the scheme.
      report.push_back(scheme + ": now handled by " + kDesktopFile + " (xdg-mime chose it before)");
    } else {
      report.push_back(scheme + ": now handled by " + kDesktopFile +
                       (was.empty() ? " (it had no handler)" : " (it was " + was + ")"));
    }
  }
  return ok;
}

bool UnregisterHandler(std::vector<std::string>& report) {
  std::map<std::string, std::string> record = ReadRecord();
  bool ok = true;
  for (const std::string& scheme : HandledSchemes()) {
    const std::string type = TypeOf(scheme);
    const std::string current = DefaultOf(type);
    const std::string previous = record.count(type) ? record[type] : "";
    std::string reason;
    if (current != kDesktopFile) {
      report.push_back(scheme + ": not handled by " + kDesktopFile + ", left as it is");
      record.erase(type);
      continue;
    }
    // xdg-mime writes the first file; older versions wrote the second.
    if (!RestoreDefault(ConfigHome() + "/mimeapps.list", type, previous, reason) ||
        !RestoreDefault(DataHome() + "/applications/mimeapps.list", type, "", reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
      continue;
    }
    record.erase(type);
    const std::string now = DefaultOf(type);
    if (now == kDesktopFile) {
      // Where no other entry names the scheme, xdg-mime falls back to ours.
      report.push_back(scheme + ": no default set now; " + kDesktopFile +
                       " is still installed for it");
    } else {
      report.push_back(scheme + ": " +
                       (now.empty() ? "no handler now" : "handled by " + now + " again"));
    }
  }
  std::string reason;
  if (record.empty()) {
    std::error_code error;
    std::filesystem::remove(RecordPath(), error);
  } else if (!WriteRecord(record, reason)) {
    report.push_back(reason);
    ok = false;
  }
  return ok;
}

}  // namespace tarvik::cli
