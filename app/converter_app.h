#pragma once
// The application: shows the converter dialog, modally, and ends when it
// closes.

#include "framework/win_app.h"

class CConverterApp : public CWinApp {
 public:
  CConverterApp();
  ~CConverterApp() override;

  BOOL InitInstance() override;

  // Map: the command ID_HELP (OnHelp).
  DECLARE_MESSAGE_MAP()
};
