#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// "TYPE=A.desktop;B.desktop" lines: the user's defaults that registering
// replaced; none where there is no record. False, with `reason`, where the
// record is there and cannot be read: writing over it, or unregistering
// without it, would lose those defaults for good.
bool ReadRecord(std::map<std::string, std::string>& record, std::string& reason) {
  record.clear();
  std::string text;
  const FileRead read = ReadWholeFile(RecordPath(), text, reason);
  if (read == FileRead::Failed) {
    reason = "cannot read the record of the handlers it replaced: " + reason;
    return false;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != line.npos) record[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return true;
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

// The groups of mimeapps.list that registering writes in.
constexpr std::string_view kDefaults = "[Default Applications]";
constexpr std::string_view kAdded = "[Added Associations]";

// Changes the desktop files that an entry lists, in their order, and
// whether the entry ends with ';'.
using Edit = std::function<void(std::vector<std::string>& entries, bool& trailing)>;

// The desktop files of the entry "TYPE=a.desktop;b.desktop" that `value`
// holds, and whether it ends with ';'.
std::vector<std::string> EntriesOf(std::string_view value, bool& trailing) {
  trailing = !value.empty() && value.back() == ';';
  std::vector<std::string> entries;
  while (!value.empty()) {
    const size_t semicolon = value.find(';');
    const std::string_view entry = value.substr(0, semicolon);
    if (!entry.empty()) entries.emplace_back(entry);
    value.remove_prefix(semicolon == value.npos ? value.size() : semicolon + 1);
  }
  return entries;
}

std::string EntryLine(const std::string& type, const std::vector<std::string>& entries,
                      bool trailing) {
  std::string line = type + "=";
  for (size_t i = 0; i < entries.size(); ++i)
    line.append(i == 0 ? "" : ";").append(entries[i]);
  return line.append(trailing ? ";\n" : "\n");
}

// Applies `edit` to the entries of `type` in `group` of the mimeapps.list
// text `text`: an entry that it leaves empty goes, one that it gives entries
// where there was none is added at the end of its group (and the group at
// the end of the text where there is none). Every other line stays as it
// was. Tells whether anything changed.
bool EditEntries(std::string& text, std::string_view group, const std::string& type,
                 const Edit& edit) {
  std::string kept;
  bool in_group = false;
  bool seen = false;
  bool changed = false;
  // Where a new entry goes: after the group's last line that is not blank.
  size_t group_end = std::string::npos;
  const std::string key = type + "=";
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == rest.npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (!line.empty() && line.front() == '[') {
      in_group = line.substr(0, group.size()) == group;
    } else if (in_group && line.substr(0, key.size()) == key) {
      seen = true;
      std::string_view value = line.substr(key.size());
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.remove_suffix(1);
      bool trailing = false;
      const std::vector<std::string> entries = EntriesOf(value, trailing);
      std::vector<std::string> edited = entries;
      bool edited_trailing = trailing;
      edit(edited, edited_trailing);
      if (edited != entries || edited_trailing != trailing) {
        changed = true;
        if (!edited.empty()) kept.append(EntryLine(type, edited, edited_trailing));
        group_end = kept.size();
        continue;
      }
    }
    kept.append(line);
    if (in_group && line.find_first_not_of(" \t\r\n") != line.npos) group_end = kept.size();
  }
  if (!seen) {
    std::vector<std::string> added;
    bool trailing = true;
    edit(added, trailing);
    if (added.empty()) return changed;
    if (!kept.empty() && kept.back() != '\n') {
      kept.append("\n");
      if (group_end == kept.size() - 1) ++group_end;
    }
    if (group_end == std::string::npos) {
      kept.append(kept.empty() ? "" : "\n").append(group).append("\n");
      group_end = kept.size();
    }
    kept.insert(group_end, EntryLine(type, added, trailing));
    changed = true;
  }
  text = std::move(kept);
  return changed;
}

// Applies `edit` to the entries of `type` in `group` of the mimeapps.list at
// `path` (a missing file has none), and writes the file where that changed
// it.
bool EditList(const std::string& path, std::string_view group, const std::string& type,
              const Edit& edit, std::string& reason) {
  std::string text;
  const FileRead read = ReadWholeFile(path, text, reason);
  if (read == FileRead::Failed) return false;
  if (read == FileRead::Missing) text.clear();
  if (!EditEntries(text, group, type, edit)) return true;
  return Rewrite(path, text, reason);
}

void Remove(std::vector<std::string>& entries, const std::string& entry) {
  entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
}

// Takes tarvik-open.desktop out of a list of defaults, putting the desktop
// files of `previous` ("a.desktop;b.desktop") that are not listed already in
// its place.
Edit PutBack(const std::string& previous) {
  bool replaced_trailing = false;
  const std::vector<std::string> replaced = EntriesOf(previous, replaced_trailing);
  return [replaced, replaced_trailing](std::vector<std::string>& entries, bool& trailing) {
    const auto ours = std::find(entries.begin(), entries.end(), kDesktopFile);
    if (ours == entries.end()) return;
    // An entry that held ours alone is written back as the user wrote it.
    if (entries.size() == 1) trailing = replaced_trailing;
    std::vector<std::string> back;
    for (const std::string& entry : replaced) {
      if (std::find(entries.begin(), entries.end(), entry) == entries.end()) back.push_back(entry);
    }
    entries.insert(entries.erase(ours), back.begin(), back.end());
    Remove(entries, kDesktopFile);
  };
}

void AddOurs(std::vector<std::string>& entries, bool& /*trailing*/) {
  if (std::find(entries.begin(), entries.end(), kDesktopFile) == entries.end())
    entries.insert(entries.begin(), kDesktopFile);
}

void RemoveOurs(std::vector<std::string>& entries, bool& /*trailing*/) {
  Remove(entries, kDesktopFile);
}

std::string UserList() {
  return ConfigHome() + "/mimeapps.list";
}

// Where older versions of xdg-mime wrote.
std::string OldUserList() {
  return DataHome() + "/applications/mimeapps.list";
}

// The defaults of `type` in the user's mimeapps.list, as "a.desktop;b.desktop":
// what `xdg-mime default` writes over.
std::string UserDefaults(const std::string& type) {
  std::string text;
  std::string reason;
  if (ReadWholeFile(UserList(), text, reason) != FileRead::Read) return {};
  std::string listed;
  EditEntries(text, kDefaults, type, [&listed](std::vector<std::string>& entries, bool& trailing) {
    for (const std::string& entry : entries)
      listed.append(listed.empty() ? "" : ";").append(entry);
    if (trailing && !listed.empty()) listed.append(";");
  });
  return listed;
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
  std::map<std::string, std::string> record;
  std::string reason;
  if (!ReadRecord(record, reason)) {
    report.push_back(reason);
    return false;
  }
  std::vector<std::string> command{"xdg-mime", "default", kDesktopFile};
  std::vector<std::string> before;
  for (const std::string& scheme : HandledSchemes()) {
    const std::string type = TypeOf(scheme);
    before.push_back(DefaultOf(type));
    // Only the user's own defaults are lost: what comes from elsewhere (the
    // system's lists, another installed entry) is found again once ours goes.
    // Registering again keeps what the first time replaced.
    const std::string listed = UserDefaults(type);
    bool trailing = false;
    const std::vector<std::string> entries = EntriesOf(listed, trailing);
    if (std::find(entries.begin(), entries.end(), kDesktopFile) == entries.end()) {
      if (listed.empty()) {
        record.erase(type);
      } else {
        record[type] = listed;
      }
    }
    command.push_back(type);
  }
  if (!WriteRecord(record, reason) || !RunProgram(command, reason)) {
    report.push_back(reason);
    return false;
  }
  bool ok = true;
  size_t index = 0;
  for (const std::string& scheme : HandledSchemes()) {
    // The installed entry lists no type, so that being installed makes it
    // no handler; a default counts where its entry is associated with the
    // type, which the user's list says here.
    if (!EditList(UserList(), kAdded, TypeOf(scheme), AddOurs, reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
      continue;
    }
    const std::string now = DefaultOf(TypeOf(scheme));
    const std::string& was = before[index++];
    if (now != kDesktopFile) {
      report.push_back(scheme + ": xdg-mime left " + (now.empty() ? "no handler" : now) +
                       " as the handler");
      ok = false;
    } else if (was == kDesktopFile) {
      report.push_back(scheme + ": now handled by " + kDesktopFile + " (it was already)");
    } else {
      report.push_back(scheme + ": now handled by " + kDesktopFile +
                       (was.empty() ? " (it had no handler)" : " (it was " + was + ")"));
    }
  }
  return ok;
}

bool UnregisterHandler(std::vector<std::string>& report) {
  std::map<std::string, std::string> record;
  std::string record_reason;
  if (!ReadRecord(record, record_reason)) {
    report.push_back(record_reason);
    return false;
  }
  bool ok = true;
  for (const std::string& scheme : HandledSchemes()) {
    const std::string type = TypeOf(scheme);
    const std::string current = DefaultOf(type);
    const std::string previous = record.count(type) ? record[type] : "";
    std::string reason;
    // The association goes whoever is the default: left, it would make ours
    // the default again once the user's default goes.
    if (!EditList(UserList(), kAdded, type, RemoveOurs, reason) ||
        !EditList(OldUserList(), kAdded, type, RemoveOurs, reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
      continue;
    }
    if (current != kDesktopFile) {
      report.push_back(scheme + ": not handled by " + kDesktopFile + ", left as it is");
      record.erase(type);
      continue;
    }
    if (!EditList(UserList(), kDefaults, type, PutBack(previous), reason) ||
        !EditList(OldUserList(), kDefaults, type, PutBack(""), reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
      continue;
    }
    record.erase(type);
    const std::string now = DefaultOf(type);
    if (now == kDesktopFile) {
      report.push_back(scheme + ": still handled by " + kDesktopFile +
                       ": a mimeapps.list that --unregister-handler does not change names it");
      ok = false;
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
