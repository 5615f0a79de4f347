#include "framework/dialog.h"

#include <cstring>

#include "framework/win_app.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  // The Unicode call keeps the template's texts intact whatever the system's
  // ANSI code page; the controls still exchange their texts in ANSI.
  const HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  const INT_PTR result =
      ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), parent,
                        &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  return result;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CDialog::OnInitDialog() {
  DoDataExchange(nullptr);
  return TRUE;
}

void CDialog::OnOK() {
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void CDialog::EndDialog(INT_PTR result) {
  ::EndDialog(m_hWnd, result);
}

BOOL CDialog::CheckAutoCenter() {
  const HINSTANCE module = AfxGetResourceHandle();
  const HRSRC resource = ::FindResourceA(module, MAKEINTRESOURCEA(m_nIDTemplate), RT_DIALOG);
  if (resource == nullptr) return FALSE;
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, resource)));
  if (data == nullptr) return FALSE;
  WORD version_and_signature[2];
  std::memcpy(version_and_signature, data, sizeof version_and_signature);
  // DLGTEMPLATEEX starts with version 1 and signature 0xFFFF, and has its
  // style 12 bytes in and its position 18 bytes in; DLGTEMPLATE has them at
  // 0 and 10.
  const bool extended = version_and_signature[0] == 1 && version_and_signature[1] == 0xFFFF;
  DWORD style;
  short position[2];
  std::memcpy(&style, data + (extended ? 12 : 0), sizeof style);
  std::memcpy(position, data + (extended ? 18 : 10), sizeof position);
  const short x = position[0];
  const short y = position[1];
  return x == 0 && y == 0 && (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    dialog->m_hWnd = hwnd;
    const BOOL focus_default = dialog->OnInitDialog();
    if (dialog->CheckAutoCenter()) dialog->CenterWindow();
    return focus_default;
  }
  // Messages that come before WM_INITDIALOG (WM_SETFONT) find no dialog yet.
  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  if (dialog == nullptr) return FALSE;
  LRESULT result = 0;
  if (!dialog->Dispatch(message, wParam, lParam, &result)) return FALSE;
  // A dialog procedure returns the result itself for a few messages (of those
  // that maps can bind, WM_QUERYDRAGICON), and TRUE ("handled") for others.
  if (message == WM_QUERYDRAGICON) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}
