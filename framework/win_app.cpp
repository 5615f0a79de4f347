#include "framework/win_app.h"

#include <mbctype.h>

namespace {

CWinApp* g_app = nullptr;

// The framework's set-up of the process, once, from the constructor of
// CWinApp: the first part of the application object that is built, so it is
// done before any code of the application runs, with no dependence on the
// order in which the program's static objects are built.
void SetUpProcess() {
  static const bool done = [] {
    // Multibyte text in the run time follows the system's ANSI code page:
    // msvcrt's default, made the framework's own here.
    _setmbcp(_MB_CP_ANSI);
    return true;
  }();
  static_cast<void>(done);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp() {
  SetUpProcess();
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::Run() {
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  m_exitCode = static_cast<int>(message.wParam);
  return ExitInstance();
}

int CWinApp::ExitInstance() {
  return m_exitCode;
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() {
  return g_app;
}

HINSTANCE AfxGetResourceHandle() {
  return g_app != nullptr && g_app->m_hInstance != nullptr ? g_app->m_hInstance
                                                           : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
  const HINSTANCE module = AfxGetResourceHandle();
  return ::FindResourceA(module, name, type) != nullptr ? module : nullptr;
}

int AfxWinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
               int /*showCommand*/) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  app->m_hInstance = instance;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
