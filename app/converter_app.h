#pragma once
// The application: shows the converter dialog, modally, and ends when it
// closes.

#include "framework/win_app.h"

class CConverterApp : public CWinApp {
 public:
  CConverterApp();
  ~CConverterApp() override;

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
