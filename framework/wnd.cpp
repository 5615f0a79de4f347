#include "framework/wnd.h"

#include <cstring>
#include <string>

#include "framework/win_app.h"

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // The application's record of its main window must not outlive the window.
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
  const HWND child = ::GetDlgItem(m_hWnd, id);
  if (child == nullptr) return nullptr;
  for (const auto& wrapper : m_children) {
    if (wrapper->m_hWnd == child) return wrapper.get();
  }
  m_children.push_back(std::make_unique<CWnd>());
  m_children.back()->m_hWnd = child;
  return m_children.back().get();
}

int CWnd::GetWindowTextLengthA() const {
  return ::GetWindowTextLengthA(m_hWnd);
}

int CWnd::GetWindowTextA(LPSTR buffer, int max_count) const {
  return ::GetWindowTextA(m_hWnd, buffer, max_count);
}

void CWnd::SetWindowTextA(LPCSTR text) {
  // Converted here, by the text's exact length: the system's own conversion
  // misreads a text that ends in a lone lead byte of a double-byte code page
  // (a decoded address can), taking the terminating zero for the trail byte
  // and reading on. A byte needs at most one UTF-16 unit.
  const int length = static_cast<int>(std::strlen(text));
  std::wstring wide(static_cast<size_t>(length), L'\0');
  const int converted =
      length == 0 ? 0 : ::MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length);
  wide.resize(static_cast<size_t>(converted));
  ::SetWindowTextW(m_hWnd, wide.c_str());
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::IsIconic() const {
  return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT rect) const {
  ::GetClientRect(m_hWnd, rect);
}

void CWnd::CenterWindow() {
  RECT area;
  const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const int x = area.left + (area.right - area.left - width) / 2;
  const int y = area.top + (area.bottom - area.top - height) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::Default() {
  m_defaultRequested = true;
}

bool CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0;
  UINT id = 0;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
    // A menu sends 0 and an accelerator 1, both with no control: one command.
    if (lParam == 0 && code == kAcceleratorCode) code = CN_COMMAND;
  }
  m_defaultRequested = false;
  bool handled = OnCmdMsg(message, code, id, result);
  if (!handled && message == WM_COMMAND && lParam == 0 && AfxGetApp() != nullptr) {
    handled = AfxGetApp()->OnCmdMsg(message, code, id, result);
  }
  return handled && !m_defaultRequested;
}
