#include <windows.h>

#include <cstring>
#include <cwctype>
#include <memory>
#include <vector>

#include "cli/handler.h"
#include "cli/wide.h"

namespace tarvik::cli {
namespace {

constexpr wchar_t kProgram[] = L"tarvik-open.exe";

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

std::wstring Wide(std::string_view text) {
  std::wstring wide;
  ToWide(text, 0, wide);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  ToUtf8(text.data(), text.size(), 0, narrow);
  return narrow;
}

// tarvik-open.exe in the folder of the running program.
std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size < path.size()) {
      path.resize(size);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.rfind(L'\\') + 1);
  return path + kProgram;
}

UniqueKey Open(HKEY root, const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return UniqueKey(key);
}

// A registry value as it is stored: its type and its bytes.
struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// The value `name` (null: the default value) of `path`; false where the key
// or the value is missing.
bool ReadValue(HKEY root, const std::wstring& path, const wchar_t* name, Value& value) {
  const UniqueKey key = Open(root, path, KEY_QUERY_VALUE);
  if (!key) return false;
  for (;;) {
    DWORD size = static_cast<DWORD>(value.data.size());
    const LONG status = RegQueryValueExW(key.get(), name, nullptr, &value.type,
                                         value.data.empty() ? nullptr : value.data.data(), &size);
    if (status == ERROR_SUCCESS && !value.data.empty()) {
      value.data.resize(size);
      return true;
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
    // Asked for the size first, or the value grew in between.
    value.data.resize(size + sizeof(wchar_t));
  }
}

// The string value `name` of `path`; false where the key or the value is
// missing or is no string.
bool ReadString(HKEY root, const std::wstring& path, const wchar_t* name, std::wstring& value) {
  Value raw;
  if (!ReadValue(root, path, name, raw) || (raw.type != REG_SZ && raw.type != REG_EXPAND_SZ))
    return false;
  value.assign(raw.data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(value.data(), raw.data.data(), value.size() * sizeof(wchar_t));
  value.resize(wcsnlen(value.c_str(), value.size()));
  return true;
}

bool WriteValue(const std::wstring& path, const wchar_t* name, const Value& value,
                std::string& reason) {
  HKEY created = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) {
    const UniqueKey key(created);
    status = RegSetValueExW(key.get(), name, 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size()));
  }
  if (status == ERROR_SUCCESS) return true;
  reason = "HKEY_CURRENT_USER\\" + Narrow(path) + ": " + ReasonOf(static_cast<DWORD>(status));
  return false;
}

bool WriteString(const std::wstring& path, const wchar_t* name, const std::wstring& text,
                 std::string& reason) {
  Value value;
  value.type = REG_SZ;
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  value.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
  return WriteValue(path, name, value, reason);
}

// Whether `command` runs a tarvik-open.exe, wherever it lies: the program
// may have moved since it registered.
bool IsOurs(const std::wstring& command) {
  std::wstring program = command;
  if (!program.empty() && program.front() == L'"') {
    program = program.substr(1, program.find(L'"', 1) - 1);
  } else {
    program = program.substr(0, program.find(L' '));
  }
  const std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
  if (name.size() != wcslen(kProgram)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::towlower(name[i]) != kProgram[i]) return false;
  }
  return true;
}

std::wstring ClassKey(const std::string& scheme) {
  return L"Software\\Classes\\" + Wide(scheme);
}

constexpr wchar_t kClasses[] = L"Software\\Classes";

// The program that the user chose for `scheme` in Windows' default apps
// (Windows 8 and later), where it is not tarvik-open.exe: that choice wins
// over the scheme's own key, and only the user can change it (Windows
// checks a hash of it). Its class name, and its command where it has one;
// empty where there is no such choice, or it runs tarvik-open.exe (the
// scheme's own key, once registered, among them).
std::wstring ChosenOver(const std::string& scheme, std::wstring& command) {
  const std::wstring path =
      L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" + Wide(scheme) +
      L"\\UserChoice";
  std::wstring chosen;
  if (!ReadString(HKEY_CURRENT_USER, path, L"ProgId", chosen) || chosen.empty()) return {};
  const std::wstring command_key = L"Software\\Classes\\" + chosen + L"\\shell\\open\\command";
  command.clear();
  if (!ReadString(HKEY_CURRENT_USER, command_key, nullptr, command))
    ReadString(HKEY_LOCAL_MACHINE, command_key, nullptr, command);
  if (IsOurs(command)) return {};
  return chosen;
}
constexpr wchar_t kDescriptionMark[] = L", opened by Tarvik";

bool IsOurDescription(const std::wstring& text) {
  return text.find(kDescriptionMark) != text.npos;
}

// The values that registering writes in a scheme's key, each with the name
// under which the value it writes over is kept, and how to tell a value that
// registering wrote; none where nothing tells ("URL Protocol" is empty,
// whoever wrote it).
struct Written {
  const wchar_t* subkey;  // under the scheme's key
  const wchar_t* name;    // null: the default value
  const wchar_t* kept_as;
  bool (*ours)(const std::wstring& text);
};
constexpr Written kWritten[] = {
    {L"", nullptr, L"Description", IsOurDescription},
    {L"", L"URL Protocol", L"URL Protocol", nullptr},
    {L"\\DefaultIcon", nullptr, L"DefaultIcon", IsOurs},
    {L"\\shell\\open\\command", nullptr, L"Command", IsOurs},
};

// Where the values that registering wrote over are kept until unregistering
// puts them back: a key of Tarvik's own, which no other program reads.
constexpr wchar_t kKeptRoot[] = L"Software\\Tarvik\\Replaced handlers";

std::wstring KeptKey(const std::string& scheme) {
  return std::wstring(kKeptRoot) + L"\\" + Wide(scheme);
}

// Deletes each key from `path` up to (not including) `stop` that has
// nothing left.
void RemoveEmptyKeys(std::wstring path, const std::wstring& stop) {
  while (path.size() > stop.size()) {
    DWORD subkeys = 0;
    DWORD values = 0;
    {
      const UniqueKey key = Open(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE);
      if (!key || RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    }
    if (subkeys != 0 || values != 0) return;
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    path.resize(path.rfind(L'\\'));
  }
}

// Deletes the default value of `path`, or the value `name`, where it is
// there, and then the keys from `path` up to `stop` that are left empty.
void DeleteUpTo(const std::wstring& path, const wchar_t* name, const std::wstring& stop) {
  if (const UniqueKey key = Open(HKEY_CURRENT_USER, path, KEY_SET_VALUE)) {
    RegDeleteValueW(key.get(), name);
  }
  RemoveEmptyKeys(path, stop);
}

void DropKept(const std::string& scheme) {
  RegDeleteTreeW(HKEY_CURRENT_USER, KeptKey(scheme).c_str());
  RemoveEmptyKeys(kKeptRoot, L"Software");
}

// Before registering writes over the user's keys of `scheme`: keeps each
// value it is about to replace, unless the scheme is Tarvik's already (then
// what the first registration replaced is kept since).
bool KeepReplaced(const std::string& scheme, std::string& reason) {
  const std::wstring key = ClassKey(scheme);
  std::wstring command;
  if (ReadString(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", nullptr, command) &&
      IsOurs(command))
    return true;
  // A copy from before the user gave the scheme to another program is stale.
  DropKept(scheme);
  for (const Written& written : kWritten) {
    // Another program may have taken the command only, leaving values that
    // an earlier registration wrote: those are not the user's to get back.
    std::wstring text;
    if (written.ours && ReadString(HKEY_CURRENT_USER, key + written.subkey, written.name, text) &&
        written.ours(text))
      continue;
    Value value;
    if (ReadValue(HKEY_CURRENT_USER, key + written.subkey, written.name, value) &&
        !WriteValue(KeptKey(scheme), written.kept_as, value, reason)) {
      DropKept(scheme);
      return false;
    }
  }
  return true;
}

// Puts back, or deletes where there was none, each value that registering
// wrote in `scheme`'s key and that nobody changed since.
bool PutBackReplaced(const std::string& scheme, std::string& reason) {
  const std::wstring key = ClassKey(scheme);
  for (const Written& written : kWritten) {
    const std::wstring path = key + written.subkey;
    std::wstring text;
    if (!ReadString(HKEY_CURRENT_USER, path, written.name, text) ||
        (written.ours && !written.ours(text)))
      continue;
    Value kept;
    if (!ReadValue(HKEY_CURRENT_USER, KeptKey(scheme), written.kept_as, kept)) {
      DeleteUpTo(path, written.name, key);
    } else if (!WriteValue(path, written.name, kept, reason)) {
      // The copy stays for another try.
      return false;
    }
  }
  RemoveEmptyKeys(key, kClasses);
  DropKept(scheme);
  return true;
}

}  // namespace

bool RegisterHandler(bool force, std::vector<std::string>& report) {
  const std::wstring program = ProgramPath();
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    report.push_back(Narrow(program) + " is not there");
    return false;
  }
  const std::wstring command = L"\"" + program + L"\" \"%1\"";
  bool ok = true;
  for (const std::string& scheme : HandledSchemes()) {
    const std::wstring key = ClassKey(scheme);
    // The handler in force: the user's, else the machine's (HKEY_CLASSES_ROOT
    // merges the two on Windows, but not under Wine).
    std::wstring found;
    const std::wstring command_key = key + L"\\shell\\open\\command";
    const bool handled = ReadString(HKEY_CURRENT_USER, command_key, nullptr, found) ||
                         ReadString(HKEY_LOCAL_MACHINE, command_key, nullptr, found);
    const bool foreign = handled && !IsOurs(found);
    if (foreign && !force) {
      report.push_back(scheme + ": handled by " + Narrow(found) +
                       "; not replaced (tarvik-open.exe /register /force replaces it)");
      ok = false;
      continue;
    }
    std::string reason;
    if (!KeepReplaced(scheme, reason) ||
        !WriteString(key, nullptr, L"URL:" + Wide(scheme) + L" link" + kDescriptionMark, reason) ||
        !WriteString(key, L"URL Protocol", L"", reason) ||
        !WriteString(key + L"\\DefaultIcon", nullptr, L"\"" + program + L"\",0", reason) ||
        !WriteString(command_key, nullptr, command, reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
      continue;
    }
    std::wstring chosen_command;
    if (const std::wstring chosen = ChosenOver(scheme, chosen_command); !chosen.empty()) {
      report.push_back(scheme + ": registered: " + Narrow(command) + "; but Windows opens " +
                       scheme + " links with " + Narrow(chosen) +
                       (chosen_command.empty() ? "" : " (" + Narrow(chosen_command) + ")") +
                       ", the user's choice in Settings > Apps > Default apps: choose " +
                       Narrow(kProgram) + " there for " + scheme);
      ok = false;
      continue;
    }
    report.push_back(scheme + ": " +
                     (foreign ? "replaced " + Narrow(found) + " by " + Narrow(command) +
                                    " (kept: tarvik-open.exe /unregister gives it back)"
                      : handled ? "registered again: " + Narrow(command)
                                : "registered: " + Narrow(command)));
  }
  return ok;
}

bool UnregisterHandler(std::vector<std::string>& report) {
  bool ok = true;
  for (const std::string& scheme : HandledSchemes()) {
    const std::wstring command_key = ClassKey(scheme) + L"\\shell\\open\\command";
    std::wstring found;
    if (!ReadString(HKEY_CURRENT_USER, command_key, nullptr, found)) {
      DropKept(scheme);
      report.push_back(scheme + ": not registered");
      continue;
    }
    if (!IsOurs(found)) {
      // The user gave the scheme to another program since: that stays, and
      // what registering replaced is of no use any more.
      DropKept(scheme);
      report.push_back(scheme + ": handled by " + Narrow(found) + ", left as it is");
      continue;
    }
    std::string reason;
    if (!PutBackReplaced(scheme, reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
    } else if (ReadString(HKEY_CURRENT_USER, command_key, nullptr, found)) {
      report.push_back(scheme + ": removed; handled by " + Narrow(found) + " again");
    } else {
      report.push_back(scheme + ": removed");
    }
  }
  return ok;
}

}  // namespace tarvik::cli
