// Prints the five address fields of a running converter dialog, one a line,
// as the program's ANSI calls see them: a second process reading the first.
// Exits 1 when no dialog is found.

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/resource.h"

int main() {
  const HWND dialog = FindWindowW(L"#32770", L"Tarvik v1.0");
  if (dialog == nullptr) return 1;
  for (int id = IDC_PLAIN; id <= IDC_RAYFILE; ++id) {
    const auto room =
        static_cast<size_t>(SendDlgItemMessageA(dialog, id, WM_GETTEXTLENGTH, 0, 0)) + 1;
    std::string text(room, '\0');
    text.resize(
        static_cast<size_t>(GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(room))));
    std::printf("%s\n", text.c_str());
  }
  return 0;
}
