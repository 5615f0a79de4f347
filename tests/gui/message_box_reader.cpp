// Waits up to a minute for a message box whose caption begins with the
// first argument, prints its caption and its text as UTF-8, and presses its
// OK button: a second process reading what a program shows its user.
// Exits 1 when none comes.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring prefix;
  HWND found = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM context) {
  Search& search = *reinterpret_cast<Search*>(context);
  wchar_t name[64];
  if (!IsWindowVisible(window) || GetClassNameW(window, name, 64) == 0 ||
      std::wcscmp(name, L"#32770") != 0)
    return TRUE;
  std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  caption.resize(static_cast<size_t>(
      GetWindowTextW(window, caption.data(), static_cast<int>(caption.size()))));
  if (caption.compare(0, search.prefix.size(), search.prefix) != 0) return TRUE;
  search.found = window;
  return FALSE;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Print(const std::wstring& text) {
  std::string bytes(text.size() * 3 + 1, '\0');
  bytes.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr)));
  bytes += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Search search;
  search.prefix = argc > 1 ? argv[1] : L"";
  for (int tries = 0; tries < 600 && search.found == nullptr; ++tries) {
    EnumWindows(Look, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  if (search.found == nullptr) return 1;
  Print(TextOf(search.found));
  // The text of a message box is its static control 0xFFFF.
  const HWND text = GetDlgItem(search.found, 0xFFFF);
  Print(text != nullptr ? TextOf(text) : L"");
  PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  return 0;
}
