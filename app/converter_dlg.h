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

  // Map: WM_PAINT, WM_QUERYDRAGICON, EN_CHANGE of the five fields, BN_CLICKED of IDC_VISIT_SITE.
  DECLARE_MESSAGE_MAP()

 private:
  void OnFieldChanged(tarvik::ConverterField source);

  HICON m_appIcon;
};

// Where an icon of `icon_extent` starts so as to stand centred in a client
// extent of `client_extent`, along one axis: (client_extent - icon_extent +
// 1) / 2 in integer division, which truncates toward zero. Where the icon
// fits, that is the centre rounded half up (36 and 32 give 2); where it does
// not, the quotient of a negative number, one more than the centre for an
// even difference (0 and 32 give -15, not -16).
int CenteredIconOffset(int client_extent, int icon_extent);

// The address that the website button opens.
extern const char kSiteAddress[];
