#pragma once
// The converter dialog: five address fields kept in step by the conversion
// core, the application icon, and a button that opens the maker's web page.

#include "framework/dialog.h"

#include "conversion/converter_field.h"

class CConverterDlg : public CDialog {
 public:
  explicit CConverterDlg(CWnd* pParent = nullptr);
  ~CConverterDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnChangePlain();
  void OnChangeThunder();
  void OnChangeFlashGet();
  void OnChangeQqdl();
  void OnChangeRayFile();
  void OnVisitSite();

  DECLARE_MESSAGE_MAP()

 private:
  void OnFieldChanged(tarvik::ConverterField source);

  HICON m_appIcon;
};

// Where an icon of `icon_extent` starts so as to stand centred in a client
// extent of `client_extent`, along one axis; rounds half up, truncating
// toward zero.
int CenteredIconOffset(int client_extent, int icon_extent);

// The address that the website button opens.
extern const char kSiteAddress[];
