#pragma once
// A window, reached through its handle. Windows of the program's own classes
// (the dialog) get their messages through Dispatch and the message map;
// child controls are wrapped as they are asked for (GetDlgItem) and only
// forward calls to the window system.

#include <windows.h>

#include <memory>
#include <vector>

#include "framework/cmd_target.h"

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;

  // The child with identifier `id`, or null. The wrapper belongs to this
  // window and lives as long as it does.
  CWnd* GetDlgItem(int id) const;

  // The length of the window text in bytes of the ANSI code page.
  int GetWindowTextLengthA() const;
  // Copies at most `max_count` - 1 bytes of the window text and a zero byte
  // into `buffer`; returns the number of bytes copied before the zero.
  int GetWindowTextA(LPSTR buffer, int max_count) const;
  // Replaces the window text with `text`, bytes in the ANSI code page. An edit
  // control reports the change (EN_CHANGE) to its parent before this returns.
  void SetWindowTextA(LPCSTR text);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL IsIconic() const;
  void GetClientRect(LPRECT rect) const;
  // Centres the window on its owner, or on the screen's work area when it has
  // none.
  void CenterWindow();

  HWND m_hWnd = nullptr;

 protected:
  // Asks for the default processing of the message being handled. For a
  // dialog that is the dialog manager's own handling, which runs once the
  // handler returns: there is no result yet to give back here.
  void Default();

  // Handles one message through the message map. Returns whether it was
  // handled (and not handed to Default); `result` is the handler's result.
  // Commands that no map of this window handles go to the application.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Map: empty; every message goes on to the default processing.
  DECLARE_MESSAGE_MAP()

 private:
  mutable std::vector<std::unique_ptr<CWnd>> m_children;
  bool m_defaultRequested = false;
};
