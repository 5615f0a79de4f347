#include "app/converter_app.h"

#include "app/converter_dlg.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CConverterApp::CConverterApp() = default;

CConverterApp::~CConverterApp() = default;

BOOL CConverterApp::InitInstance() {
  CConverterDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // The dialog was the whole program: no message loop of the application's.
  return FALSE;
}
