#pragma once
// A modal dialog made from a dialog template in the program's resources.
// DoModal creates the window, runs the system's modal loop, and hands every
// message to the derived class's message map; Enter gives IDOK and Esc or
// the close box IDCANCEL, which end the dialog unless OnOK / OnCancel are
// overridden.

#include "framework/wnd.h"

// Dialog data exchange is not supported; the hook exists so that a dialog can
// state that it has none.
class CDataExchange;

class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog until it ends. Returns the code given to EndDialog
  // (IDOK, IDCANCEL), or -1 when the window cannot be created.
  virtual INT_PTR DoModal();

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // Called once the window and its controls exist, before the dialog is
  // shown. Returns TRUE to give the focus to the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Whether to centre the dialog: when its template puts it at 0,0 and asks
  // for no placement of its own.
  virtual BOOL CheckAutoCenter();

  void EndDialog(INT_PTR result);

  // Map: the commands IDOK (OnOK) and IDCANCEL (OnCancel).
  DECLARE_MESSAGE_MAP()

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
};
