#include "app/converter_dlg.h"

#include <shellapi.h>

#include <string>

#include "app/resource.h"
#include "conversion/change_sequence.h"
#include "framework/paint_dc.h"
#include "framework/win_app.h"

static_assert(IDC_PLAIN == static_cast<int>(tarvik::ConverterField::Plain) &&
                  IDC_RAYFILE == static_cast<int>(tarvik::ConverterField::RayFile),
              "the field identifiers are the dialog's control identifiers");

const char kSiteAddress[] = TARVIK_SITE_URL;

namespace {

// The five fields as the change sequence sees them: the dialog's edit
// controls, asked for anew at every read and write, their texts exchanged as
// bytes in the system's ANSI code page.
class DialogFields : public tarvik::FieldAccess {
 public:
  explicit DialogFields(CWnd& dialog) : dialog_(dialog) {}

  std::string ReadField(tarvik::ConverterField field) override {
    const int id = static_cast<int>(field);
    const int length = dialog_.GetDlgItem(id)->GetWindowTextLengthA();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = dialog_.GetDlgItem(id)->GetWindowTextA(text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
  }

  void WriteField(tarvik::ConverterField field, const std::string& text) override {
    dialog_.GetDlgItem(static_cast<int>(field))->SetWindowTextA(text.c_str());
  }

 private:
  CWnd& dialog_;
};

}  // namespace

BEGIN_MESSAGE_MAP(CConverterDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_EN_CHANGE(IDC_PLAIN, OnChangePlain)
ON_EN_CHANGE(IDC_THUNDER, OnChangeThunder)
ON_EN_CHANGE(IDC_FLASHGET, OnChangeFlashGet)
ON_EN_CHANGE(IDC_QQDL, OnChangeQqdl)
ON_EN_CHANGE(IDC_RAYFILE, OnChangeRayFile)
ON_BN_CLICKED(IDC_VISIT_SITE, OnVisitSite)
END_MESSAGE_MAP()

CConverterDlg::CConverterDlg(CWnd* pParent) : CDialog(IDD_CONVERTER, pParent) {
  const HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(IDI_APP), RT_GROUP_ICON);
  m_appIcon = ::LoadIconA(module, MAKEINTRESOURCEA(IDI_APP));
}

CConverterDlg::~CConverterDlg() = default;

void CConverterDlg::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CConverterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_appIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_appIcon));
  // Edit controls hold about 30,000 characters unless told otherwise, and cut
  // a longer paste short; the conversion has no limit, so neither have the
  // fields.
  for (const tarvik::ConverterField field : tarvik::kAllFields) {
    GetDlgItem(static_cast<int>(field))->SendMessage(EM_SETLIMITTEXT, 0, 0);
  }
  return TRUE;
}

int CenteredIconOffset(int client_extent, int icon_extent) {
  return (client_extent - icon_extent + 1) / 2;
}

void CConverterDlg::OnPaint() {
  if (!IsIconic()) {
    Default();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cx = ::GetSystemMetrics(SM_CXICON);
  const int cy = ::GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(&rect);
  dc.DrawIcon(CenteredIconOffset(rect.right - rect.left, cx),
              CenteredIconOffset(rect.bottom - rect.top, cy), m_appIcon);
}

HCURSOR CConverterDlg::OnQueryDragIcon() {
  return static_cast<HCURSOR>(m_appIcon);
}

void CConverterDlg::OnFieldChanged(tarvik::ConverterField source) {
  DialogFields fields(*this);
  tarvik::RunChangeSequence(fields, source);
}

void CConverterDlg::OnChangePlain() {
  OnFieldChanged(tarvik::ConverterField::Plain);
}
void CConverterDlg::OnChangeThunder() {
  OnFieldChanged(tarvik::ConverterField::Thunder);
}
void CConverterDlg::OnChangeFlashGet() {
  OnFieldChanged(tarvik::ConverterField::FlashGet);
}
void CConverterDlg::OnChangeQqdl() {
  OnFieldChanged(tarvik::ConverterField::Qqdl);
}
void CConverterDlg::OnChangeRayFile() {
  OnFieldChanged(tarvik::ConverterField::RayFile);
}

void CConverterDlg::OnVisitSite() {
  // The address is fixed at build time, and the shell opens it with the
  // handler registered for web addresses; a failure shows nothing.
  ::ShellExecuteA(nullptr, nullptr, kSiteAddress, nullptr, nullptr, SW_SHOWMAXIMIZED);
}
