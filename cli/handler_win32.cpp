#include <windows.h>

#include <cwctype>
#include <memory>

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

// The string value `name` (null: the default value) of `path`; none where
// the key or the value is missing.
bool ReadString(HKEY root, const std::wstring& path, const wchar_t* name, std::wstring& value) {
  const UniqueKey key = Open(root, path, KEY_QUERY_VALUE);
  if (!key) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  value.assign(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                       &size) != ERROR_SUCCESS)
    return false;
  value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
  return true;
}

bool WriteString(const std::wstring& path, const wchar_t* name, const std::wstring& value,
                 std::string& reason) {
  HKEY created = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) {
    const UniqueKey key(created);
    status =
        RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  if (status == ERROR_SUCCESS) return true;
  reason = "HKEY_CURRENT_USER\\" + Narrow(path) + ": " + ReasonOf(static_cast<DWORD>(status));
  return false;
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

// Deletes the default value of `path`, or the value `name`, where it is
// there, and then each key from `path` up to (not including) `stop` that has
// nothing left.
void DeleteUpTo(std::wstring path, const wchar_t* name, const std::wstring& stop) {
  if (const UniqueKey key = Open(HKEY_CURRENT_USER, path, KEY_SET_VALUE)) {
    RegDeleteValueW(key.get(), name);
  }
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
    if (!WriteString(key, nullptr, L"URL:" + Wide(scheme) + L" link, opened by Tarvik", reason) ||
        !WriteString(key, L"URL Protocol", L"", reason) ||
        !WriteString(key + L"\\DefaultIcon", nullptr, L"\"" + program + L"\",0", reason) ||
        !WriteString(key + L"\\shell\\open\\command", nullptr, command, reason)) {
      report.push_back(scheme + ": " + reason);
      ok = false;
      continue;
    }
    report.push_back(scheme + ": " +
                     (foreign   ? "replaced " + Narrow(found) + " by " + Narrow(command)
                      : handled ? "registered again: " + Narrow(command)
                                : "registered: " + Narrow(command)));
  }
  return ok;
}

bool UnregisterHandler(std::vector<std::string>& report) {
  for (const std::string& scheme : HandledSchemes()) {
    const std::wstring key = ClassKey(scheme);
    std::wstring found;
    if (!ReadString(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", nullptr, found)) {
      report.push_back(scheme + ": not registered");
      continue;
    }
    if (!IsOurs(found)) {
      report.push_back(scheme + ": handled by " + Narrow(found) + ", left as it is");
      continue;
    }
    // What registering wrote, and the keys it made once they are empty.
    const std::wstring classes = L"Software\\Classes";
    DeleteUpTo(key + L"\\shell\\open\\command", nullptr, key);
    std::wstring icon;
    if (ReadString(HKEY_CURRENT_USER, key + L"\\DefaultIcon", nullptr, icon) && IsOurs(icon))
      DeleteUpTo(key + L"\\DefaultIcon", nullptr, key);
    std::wstring description;
    if (ReadString(HKEY_CURRENT_USER, key, nullptr, description) &&
        description.find(L", opened by Tarvik") != description.npos) {
      if (const UniqueKey open = Open(HKEY_CURRENT_USER, key, KEY_SET_VALUE))
        RegDeleteValueW(open.get(), nullptr);
    }
    DeleteUpTo(key, L"URL Protocol", classes);
    report.push_back(scheme + ": removed");
  }
  return true;
}

}  // namespace tarvik::cli
