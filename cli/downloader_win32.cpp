#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "cli/config.h"
#include "cli/downloader.h"
#include "cli/wide.h"

namespace tarvik::cli {
namespace {

// Closes a kernel handle when it goes.
struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Appends `argument` to a command line so that CommandLineToArgvW, and the C
// runtime of the program started, read it back as exactly one argument:
// quoted, with each backslash run before a quote (or the closing quote)
// doubled and the quote escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == argument.npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

bool SplitCommandLine(std::string_view line, std::vector<std::string>& words,
                      std::string& /*error*/) {
  words.clear();
  // CommandLineToArgvW gives an empty line the program's own name.
  if (line.find_first_not_of(" \t") == line.npos) return true;
  std::wstring wide;
  ToWide(line, 0, wide);
  int count = 0;
  wchar_t** split = CommandLineToArgvW(wide.c_str(), &count);
  if (split == nullptr) return true;
  for (int i = 0; i < count; ++i) {
    std::string word;
    ToUtf8(split[i], wcslen(split[i]), 0, word);
    words.push_back(std::move(word));
  }
  LocalFree(split);
  return true;
}

bool RunProgram(const std::vector<std::string>& argv, std::string& reason, std::string* output) {
  const std::string& program = argv.front();
  std::wstring line;
  for (const std::string& argument : argv) {
    std::wstring wide;
    ToWide(argument, 0, wide);
    AppendArgument(line, wide);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  UniqueHandle read_end;
  UniqueHandle write_end;
  if (output != nullptr) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE read_handle = nullptr;
    HANDLE write_handle = nullptr;
    if (!CreatePipe(&read_handle, &write_handle, &inherited, 0)) {
      reason = program + ": " + ReasonOf(GetLastError());
      return false;
    }
    read_end.reset(read_handle);
    write_end.reset(write_handle);
    SetHandleInformation(read_handle, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_handle;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                      nullptr, &startup, &process)) {
    const DWORD code = GetLastError();
    reason = program + ": " +
             (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "not found"
                                                                           : ReasonOf(code));
    return false;
  }
  const UniqueHandle process_handle(process.hProcess);
  const UniqueHandle thread_handle(process.hThread);
  if (output != nullptr) {
    write_end.reset();
    output->clear();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
      output->append(buffer, got);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  if (status == 0) return true;
  reason = program + ": exit status " + std::to_string(status);
  return false;
}

bool OpenWithSystem(const std::string& uri, std::string& reason) {
  std::wstring wide;
  ToWide(uri, 0, wide);
  SHELLEXECUTEINFOW execute = {};
  execute.cbSize = sizeof execute;
  // Synchronous, so that the result is known; no dialog of the shell's own:
  // the caller tells the user.
  execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  execute.lpFile = wide.c_str();
  execute.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&execute)) return true;
  reason = "ShellExecute: " + ReasonOf(GetLastError());
  return false;
}

void ShowDesktopMessage(std::string_view title, std::string_view text) {
  // A console, a redirection or a pipe has had the message on standard
  // error; a box is for a program started with none of them.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (GetConsoleWindow() != nullptr || (error != nullptr && error != INVALID_HANDLE_VALUE)) return;
  std::wstring wide_title;
  std::wstring wide_text;
  ToWide(title, 0, wide_title);
  ToWide(text, 0, wide_text);
  MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_OK | MB_ICONWARNING);
}

std::string ConfigPath() {
  wchar_t folder[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
    return {};
  std::string path;
  if (!ToUtf8(folder, wcslen(folder), 0, path)) return {};
  return path + "\\Tarvik\\config";
}

FileRead ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
  std::wstring wide;
  ToWide(path, 0, wide);
  const UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return FileRead::Missing;
    reason = path + ": " + ReasonOf(code);
    return FileRead::Failed;
  }
  text.clear();
  char buffer[4096];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      reason = path + ": " + ReasonOf(GetLastError());
      return FileRead::Failed;
    }
    if (got == 0) return FileRead::Read;
    text.append(buffer, got);
  }
}

}  // namespace tarvik::cli
