#pragma once
// The application: one global object of a class derived from CWinApp. Its
// construction first sets up the process for the framework (the run time's
// multibyte code page), before anything of the application runs. The process
// entry (AfxWinMain) then calls its InitInstance; when that returns FALSE the
// application ends at once, else Run runs the message loop.

#include <windows.h>

#include "framework/cmd_target.h"

class CWnd;

// The help command (the framework's standard identifier).
constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  ~CWinApp() override;

  virtual BOOL InitInstance();
  // The message loop; returns ExitInstance's result when WM_QUIT arrives.
  virtual int Run();
  // The process's exit code.
  virtual int ExitInstance();

  // The help command. The program has no help content: nothing is shown. A
  // program with help overrides it.
  virtual void OnHelp();

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;

  // Map: empty; a derived application binds ID_HELP to OnHelp.
  DECLARE_MESSAGE_MAP()

 private:
  int m_exitCode = 0;
};

// The one application object, or null before it is constructed.
CWinApp* AfxGetApp();

// The module that holds the program's resources.
HINSTANCE AfxGetResourceHandle();

// The module that holds resource `name` of `type`: the program's own module.
HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type);

int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
