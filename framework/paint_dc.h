#pragma once
// Painting of one window for the duration of a WM_PAINT handler: begins
// painting when constructed, ends it when destroyed.

#include <windows.h>

class CWnd;

class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

 private:
  // In this order: BeginPaint takes the window and fills the paint struct.
  HWND m_hWnd;
  PAINTSTRUCT m_ps;
  HDC m_hDC;
};
