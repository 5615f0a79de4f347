/*
 * Runs the dialog's modal loop on a second thread while the caller's thread finds its window,
 * hooks its edit fields and feeds it input. Keystrokes go through the system's input queue, so
 * Type, Press and Paste return before the dialog has handled them, and callers poll with WaitUntil
 * for the effect. Writes into the fields are logged on the dialog's thread in a list guarded by a
 * mutex, which TakeWrites empties from the caller's thread.
 */
#include "tests/gui/dialog_driver.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "app/converter_dlg.h"
#include "app/resource.h"

namespace {

std::mutex g_log_mutex;
std::vector<int> g_writes;
WNDPROC g_edit_proc = nullptr;

// Typed or pasted text does not arrive as WM_SETTEXT, so the field the user edits stays out of the
// log and only fields set by a program appear.
LRESULT CALLBACK LoggingEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    const std::lock_guard<std::mutex> lock(g_log_mutex);
    g_writes.push_back(GetDlgCtrlID(hwnd));
  }
  return CallWindowProcW(g_edit_proc, hwnd, message, wParam, lParam);
}

void SendKey(WORD key, WORD scan, DWORD flags) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

}  // namespace

// The condition is tested before the clock, so one that already holds gives true even with a wait
// of 0.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(2);
  }
  return true;
}

DialogDriver::DialogDriver() {
  Start();
}

DialogDriver::~DialogDriver() {
  if (!ended_) {
    // Posted, so the modal loop takes it from its own queue; the join that follows needs that loop
    // to end.
    PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    WaitForEnd();
  }
}

void DialogDriver::Start() {
  thread_ = std::thread([this] {
    CConverterDlg dialog(nullptr);
    result_ = dialog.DoModal();
    ended_ = true;
  });
  const DWORD process = GetCurrentProcessId();
  if (!WaitUntil([&] {
        // The title alone could match a window of another process, so the owner is compared too.
        const HWND found = FindWindowW(L"#32770", L"Tarvik v1.0");
        DWORD owner = 0;
        if (found != nullptr) GetWindowThreadProcessId(found, &owner);
        if (found == nullptr || owner != process || !IsWindowVisible(found)) return false;
        dialog_ = found;
        return true;
      })) {
    throw std::runtime_error("the dialog did not appear");
  }
  // Relies on the field identifiers being consecutive, and on all fields sharing one window
  // procedure, since a single pointer keeps the previous one.
  for (int id = IDC_PLAIN; id <= IDC_RAYFILE; ++id) {
    const HWND edit = GetDlgItem(dialog_, id);
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LoggingEditProc)));
    g_edit_proc = previous;
  }
  // The log is global: this drops entries left by an earlier dialog or by this one's start.
  TakeWrites();
  TakeForeground();
}

std::string DialogDriver::Text(int id) const {
  const HWND control = GetDlgItem(dialog_, id);
  // WM_GETTEXTLENGTH may overstate the ANSI length, never understate it.
  const auto room = static_cast<size_t>(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0)) + 1;
  std::string text(room, '\0');
  const auto copied = static_cast<size_t>(
      SendMessageA(control, WM_GETTEXT, room, reinterpret_cast<LPARAM>(text.data())));
  // Drops the terminator's place: a text of 5 bytes gets room for 6, and 5 are copied.
  text.resize(copied);
  return text;
}

int DialogDriver::FocusId() const {
  // GetFocus would see only the calling thread's own focus, hence the query by thread.
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog_, nullptr), &info)) return 0;
  return info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0;
}

void DialogDriver::Focus(int id) {
  const HWND control = GetDlgItem(dialog_, id);
  // Sent, not posted: it is done when this returns. The dialog manager
  // selects an edit control's text only when the focus moves, so the
  // selection is made here too, as when a field is already focused.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  SendMessageW(control, EM_SETSEL, 0, -1);
}

void DialogDriver::TakeForeground() {
  // Keyboard input goes to the foreground window; a program that an earlier
  // test started (a browser stand-in) may have taken it.
  if (GetForegroundWindow() == dialog_) return;
  SetForegroundWindow(dialog_);
  WaitUntil([&] { return GetForegroundWindow() == dialog_; });
}

void DialogDriver::Type(const std::wstring& text) {
  TakeForeground();
  for (const wchar_t c : text) {
    // The scan code carries one UTF-16 unit, so a character outside the basic plane goes as two.
    SendKey(0, c, KEYEVENTF_UNICODE);
    SendKey(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
  }
}

void DialogDriver::Press(WORD key, bool control, bool alt) {
  TakeForeground();
  if (control) SendKey(VK_CONTROL, 0, 0);
  if (alt) SendKey(VK_MENU, 0, 0);
  SendKey(key, 0, 0);
  SendKey(key, 0, KEYEVENTF_KEYUP);
  if (alt) SendKey(VK_MENU, 0, KEYEVENTF_KEYUP);
  if (control) SendKey(VK_CONTROL, 0, KEYEVENTF_KEYUP);
}

void DialogDriver::Paste(const std::wstring& text) {
  WaitUntil([] { return OpenClipboard(nullptr) != FALSE; });
  EmptyClipboard();
  // Includes the terminator: "abc" takes 4 units, 8 bytes on Windows.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  // On success the system owns the memory, so it is not freed here.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  Press('V', /*control=*/true);
}

std::vector<int> DialogDriver::TakeWrites() {
  // A round trip through the dialog's thread: every message sent before this
  // has been handled when it returns.
  SendMessageW(dialog_, WM_NULL, 0, 0);
  const std::lock_guard<std::mutex> lock(g_log_mutex);
  std::vector<int> writes;
  writes.swap(g_writes);
  return writes;
}

INT_PTR DialogDriver::WaitForEnd() {
  // The join also makes result_, a plain field written by the other thread, readable here; later
  // calls skip it and return the same result.
  if (thread_.joinable()) thread_.join();
  return result_;
}
