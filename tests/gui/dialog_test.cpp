// The converter dialog in a real window: the program's resources, the real
// edit controls and the system's modal loop, driven through keyboard input
// and the clipboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/converter_app.h"
#include "app/converter_dlg.h"
#include "app/resource.h"
#include "conversion/link_schemes.h"
#include "framework/wnd.h"
#include "tests/gui/dialog_driver.h"
#include "tests/worked_examples.h"

namespace {

using tarvik::BuildLink;
using tarvik::ConverterField;
using tarvik::ParseLink;
using tarvik::testing::kWorkedExample;
using tarvik::testing::Worked;

constexpr int kFields[] = {IDC_PLAIN, IDC_THUNDER, IDC_FLASHGET, IDC_QQDL, IDC_RAYFILE};

// The other fields in the order a change of `source` writes them.
std::vector<int> WriteOrder(int source) {
  std::vector<int> order;
  for (const int id : kFields) {
    if (id != source) order.push_back(id);
  }
  return order;
}

std::wstring Widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// What an edit control holds after being given `bytes`: it keeps its text in
// UTF-16, so bytes that are no text in the ANSI code page (a lead byte with
// no trail byte, say) come back changed.
std::string ThroughAnsiCodePage(const std::string& bytes) {
  if (bytes.empty()) return bytes;
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(
      static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), size)));
  std::string back(wide.size() * 2, '\0');
  back.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), back.data(),
                          static_cast<int>(back.size()), nullptr, nullptr)));
  return back;
}

// After a change of `source`, which now holds `source_text`: each other field
// was written once, in order, and holds its form of the address.
void ExpectInStep(DialogDriver& dialog, int source, const std::string& source_text) {
  ASSERT_TRUE(WaitUntil([&] { return dialog.Text(source) == source_text; }))
      << "field " << source << " holds \"" << dialog.Text(source) << "\", not \"" << source_text
      << "\"";
  EXPECT_EQ(dialog.TakeWrites(), WriteOrder(source)) << "after a change of " << source;
  const std::string plain = ParseLink(static_cast<ConverterField>(source), source_text);
  for (const int id : kFields) {
    if (id == source) continue;
    EXPECT_EQ(dialog.Text(id),
              ThroughAnsiCodePage(BuildLink(static_cast<ConverterField>(id), plain)))
        << "field " << id << " after a change of " << source << " to \"" << source_text << "\"";
  }
}

TEST(ConverterDialog, StartsEmptyWithTheFocusInThePlainField) {
  DialogDriver dialog;
  for (const int id : kFields)
    EXPECT_EQ(dialog.Text(id), "");
  EXPECT_EQ(dialog.FocusId(), IDC_PLAIN);
  EXPECT_TRUE(dialog.TakeWrites().empty()) << "a change handler ran without a change";
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
  wchar_t text[64] = {};
  GetWindowTextW(child, text, 64);
  reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  return TRUE;
}

// The template's texts are UTF-16 in the resources and the dialog is made
// through the Unicode calls, so they arrive intact under any ANSI code page
// (CTest runs this once more under a Western one).
TEST(ConverterDialog, ShowsItsChineseTextsIntact) {
  DialogDriver dialog;
  std::vector<std::wstring> texts;
  EnumChildWindows(dialog.dialog(), &CollectText, reinterpret_cast<LPARAM>(&texts));
  ASSERT_EQ(texts.size(), 13u);
  const std::wstring expected[] = {
      L"\u5728\u5BF9\u5E94\u4F4D\u7F6E\u8F93\u5165\u6B63\u786E\u5730\u5740",
      L"\u8FC5\u96F7\u5730\u5740:",
      L"\u666E\u901A\u5730\u5740:",
      L"\u5FEB\u8F66\u5730\u5740:",
      L"RayFile\u5730\u5740:",
      L"\u65CB\u98CE\u5730\u5740:"};
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(texts[i], expected[i]) << i;
  EXPECT_EQ(texts[12], L"\u8BBF\u95EE\u6211\u7684\u7F51\u7AD9");
  wchar_t caption[32] = {};
  GetWindowTextW(dialog.dialog(), caption, 32);
  EXPECT_EQ(std::wstring(caption), L"Tarvik v1.0");
}

TEST(ConverterDialog, PastedThunderLinkFillsTheOtherFields) {
  DialogDriver dialog;
  dialog.Focus(IDC_THUNDER);
  dialog.Paste(Widen(Worked(ConverterField::Thunder)));
  ASSERT_TRUE(WaitUntil([&] { return dialog.Text(IDC_PLAIN) == Worked(ConverterField::Plain); }));
  EXPECT_EQ(dialog.TakeWrites(), WriteOrder(IDC_THUNDER));
  for (const auto& form : kWorkedExample)
    EXPECT_EQ(dialog.Text(static_cast<int>(form.field)), form.text);
}

// Typing, pasting, deleting and cutting in each field in turn.
TEST(ConverterDialog, EveryChangeOfAnyFieldRewritesTheOtherFour) {
  DialogDriver dialog;
  for (const int source : kFields) {
    SCOPED_TRACE("source field " + std::to_string(source));
    const std::string link =
        BuildLink(static_cast<ConverterField>(source), "http://example.com/file.zip");
    // Paste over the whole text (focusing selects it all).
    dialog.Focus(source);
    dialog.Paste(Widen(link));
    ExpectInStep(dialog, source, link);
    // Type at the end, then delete what was typed.
    dialog.Press(VK_END);
    std::string text = link;
    for (const char c : std::string("&x=1")) {
      dialog.Type(std::wstring(1, static_cast<wchar_t>(c)));
      text += c;
      ExpectInStep(dialog, source, text);
    }
    for (int i = 0; i < 4; ++i) {
      dialog.Press(VK_BACK);
      text.pop_back();
      ExpectInStep(dialog, source, text);
    }
    // Cut the whole text.
    dialog.Focus(source);
    dialog.Press('X', /*control=*/true);
    ExpectInStep(dialog, source, "");
  }
}

TEST(ConverterDialog, FlashGetTailStaysInTheFieldAndOutOfTheAddress) {
  DialogDriver dialog;
  dialog.Focus(IDC_FLASHGET);
  const std::string link = Worked(ConverterField::FlashGet) + "&123";
  dialog.Paste(Widen(link));
  ExpectInStep(dialog, IDC_FLASHGET, link);
  EXPECT_EQ(dialog.Text(IDC_PLAIN), Worked(ConverterField::Plain));
}

TEST(ConverterDialog, ExchangesTextsInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 936u) << "run under the Chinese locale (LC_ALL=zh_CN.UTF-8)";
  DialogDriver dialog;
  dialog.Paste(L"http://a.b/\u4F60\u597D.txt");  // 你好
  const std::string gbk = "http://a.b/\xC4\xE3\xBA\xC3.txt";
  ASSERT_TRUE(WaitUntil([&] { return dialog.Text(IDC_PLAIN) == gbk; }));
  EXPECT_EQ(dialog.Text(IDC_QQDL), "qqdl://aHR0cDovL2EuYi/E47rDLnR4dA==");
  dialog.TakeWrites();
  dialog.Focus(IDC_QQDL);
  dialog.Paste(L"qqdl://aHR0cDovL2EuYi/E47rDLnR4dA==");
  ASSERT_TRUE(WaitUntil([&] { return dialog.TakeWrites().size() == 4; }));
  wchar_t plain[64] = {};
  GetDlgItemTextW(dialog.dialog(), IDC_PLAIN, plain, 64);
  EXPECT_EQ(std::wstring(plain), L"http://a.b/\u4F60\u597D.txt");
}

// "2592" "3570" decode to DB 9F 76 DF 9E F4: the address ends in a lead byte
// of code page 936 with no trail byte. The field shows it as "?" and nothing
// of what lies in memory behind the address.
TEST(ConverterDialog, AddressEndingInALoneLeadByteShowsNothingBehindIt) {
  ASSERT_EQ(GetACP(), 936u) << "run under the Chinese locale (LC_ALL=zh_CN.UTF-8)";
  DialogDriver dialog;
  dialog.Paste(L"http://h9999999999.cn/f?255");
  ExpectInStep(dialog, IDC_PLAIN, "http://h9999999999.cn/f?255");
  dialog.Focus(IDC_RAYFILE);
  dialog.Paste(L"http://h1259235709.cn/f?255");
  ExpectInStep(dialog, IDC_RAYFILE, "http://h1259235709.cn/f?255");
  EXPECT_EQ(dialog.Text(IDC_PLAIN), "http://\xDB\x9Fv\xDF\x9E?");
}

TEST(ConverterDialog, LongAddressConvertsWholeBothWays) {
  DialogDriver dialog;
  std::string plain = "http://example.com/";
  std::mt19937 random(100000);
  while (plain.size() < 100'000)
    plain += static_cast<char>('a' + random() % 26);
  dialog.Paste(Widen(plain));
  ExpectInStep(dialog, IDC_PLAIN, plain);
  for (const int source : {IDC_THUNDER, IDC_FLASHGET, IDC_QQDL, IDC_RAYFILE}) {
    const std::string link = dialog.Text(source);
    dialog.Focus(source);
    dialog.Paste(Widen(link));
    ASSERT_TRUE(WaitUntil([&] { return dialog.TakeWrites().size() == 4; }));
    EXPECT_EQ(dialog.Text(IDC_PLAIN), plain) << "from field " << source;
  }
}

TEST(ConverterDialog, TabRunsThroughTheFieldsAndTheButton) {
  DialogDriver dialog;
  std::vector<int> visited;
  for (int i = 0; i < 6; ++i) {
    const int before = dialog.FocusId();
    dialog.Press(VK_TAB);
    WaitUntil([&] { return dialog.FocusId() != before; });
    visited.push_back(dialog.FocusId());
  }
  EXPECT_EQ(visited, (std::vector<int>{IDC_THUNDER, IDC_FLASHGET, IDC_QQDL, IDC_RAYFILE,
                                       IDC_VISIT_SITE, IDC_PLAIN}));
}

TEST(ConverterDialog, EnterInAnyFieldEndsWithOk) {
  for (const int id : kFields) {
    DialogDriver dialog;
    dialog.Focus(id);
    dialog.Press(VK_RETURN);
    EXPECT_EQ(dialog.WaitForEnd(), IDOK) << "field " << id;
  }
}

TEST(ConverterDialog, EscapeCloseBoxAndAltF4EndWithCancel) {
  const struct {
    const char* how;
    void (*end)(DialogDriver&);
  } cases[] = {
      {"Esc", [](DialogDriver& d) { d.Press(VK_ESCAPE); }},
      {"Alt+F4", [](DialogDriver& d) { d.Press(VK_F4, false, /*alt=*/true); }},
      {"close box", [](DialogDriver& d) { PostMessageW(d.dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto& c : cases) {
    DialogDriver dialog;
    c.end(dialog);
    EXPECT_EQ(dialog.WaitForEnd(), IDCANCEL) << c.how;
  }
}

TEST(ConverterDialog, FrameHasOnlyACloseBox) {
  DialogDriver dialog;
  const auto style = static_cast<DWORD>(GetWindowLongW(dialog.dialog(), GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // Centred on the screen's work area.
  RECT window;
  RECT area;
  GetWindowRect(dialog.dialog(), &window);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_NEAR((window.left + window.right) / 2, (area.left + area.right) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, (area.top + area.bottom) / 2, 1);
}

TEST(ConverterDialog, ShowsTheApplicationIcon) {
  DialogDriver dialog;
  const auto big = SendMessageW(dialog.dialog(), WM_GETICON, ICON_BIG, 0);
  const auto small = SendMessageW(dialog.dialog(), WM_GETICON, ICON_SMALL, 0);
  const auto dragged = SendMessageW(dialog.dialog(), WM_QUERYDRAGICON, 0, 0);
  const HICON loaded = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(big, reinterpret_cast<LRESULT>(loaded));
  EXPECT_EQ(small, big);
  EXPECT_EQ(dragged, big);
}

// The dialog window, subclassed while it is minimised: logs each
// WM_ICONERASEBKGND that it sends itself, and paints the background it asks
// for in a colour of its own, so that what the icon is drawn over shows.
//
// Two things make the minimised paint path reachable under Wine. Wine
// restores a minimised window as soon as it takes the X input focus: the
// window refuses to open (WM_QUERYOPEN) while it is held. And Wine, like
// Windows today, gives a minimised window no client area: the path was made
// for iconic windows whose client area was the whole window, which the
// subclass gives back, so that the icon has a place to be drawn in.
class MinimisedPaintSpy {
 public:
  static constexpr COLORREF kBackground = RGB(255, 0, 255);

  struct IconErase {
    HWND dc_window;  // the window that the DC draws in
    LPARAM lParam;
    bool while_painting;
    RECT clip;  // the DC's clip box: the part being painted
  };

  explicit MinimisedPaintSpy(HWND dialog) : dialog_(dialog) {
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~MinimisedPaintSpy() {
    held_ = false;
    SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  MinimisedPaintSpy(const MinimisedPaintSpy&) = delete;
  MinimisedPaintSpy& operator=(const MinimisedPaintSpy&) = delete;

  void Hold(bool minimised) { held_ = minimised; }

  // The erases since the last call, in order.
  std::vector<IconErase> TakeErases() {
    SendMessageW(dialog_, WM_NULL, 0, 0);
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<IconErase> taken;
    taken.swap(erases_);
    return taken;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_QUERYOPEN:
        if (held_) return FALSE;
        break;
      case WM_NCCALCSIZE:
        if (IsIconic(hwnd)) return 0;  // the client area is the whole window
        break;
      case WM_PAINT: {
        ++painting_;
        const LRESULT result = CallWindowProcW(previous_, hwnd, message, wParam, lParam);
        --painting_;
        return result;
      }
      case WM_ICONERASEBKGND: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        IconErase erase = {WindowFromDC(dc), lParam, painting_ > 0, {}};
        GetClipBox(dc, &erase.clip);
        const HBRUSH brush = CreateSolidBrush(kBackground);
        FillRect(dc, &erase.clip, brush);
        DeleteObject(brush);
        const std::lock_guard<std::mutex> lock(mutex_);
        erases_.push_back(erase);
        return TRUE;
      }
      default:
        break;
    }
    return CallWindowProcW(previous_, hwnd, message, wParam, lParam);
  }

  HWND dialog_;
  static inline WNDPROC previous_ = nullptr;
  static inline std::atomic<bool> held_{false};
  static inline int painting_ = 0;
  static inline std::mutex mutex_;
  static inline std::vector<IconErase> erases_;
};

// The application icon as the system draws it, 32 by 32, colour by colour.
std::vector<COLORREF> DrawnIcon(HICON icon) {
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  DrawIcon(memory, 0, 0, icon);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x)
      pixels.push_back(GetPixel(memory, x, y));
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Minimised, the dialog paints its icon itself: it has the background under
// the icon erased through the paint DC (WM_ICONERASEBKGND, lParam 0), then
// draws the icon centred. Only part of the window is invalidated, so that the
// DC is seen to be the paint DC, clipped to that part.
TEST(ConverterDialog, MinimisedDialogPaintsItsIconAndComesBackAsItWas) {
  DialogDriver dialog;
  const HWND window = dialog.dialog();
  dialog.Paste(Widen(Worked(ConverterField::Plain)));
  ExpectInStep(dialog, IDC_PLAIN, Worked(ConverterField::Plain));
  {
    MinimisedPaintSpy spy(window);
    spy.Hold(true);
    ShowWindowAsync(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }));
    // Wine repaints the window a few times as it settles (focus, exposure).
    int quiet = 0;
    ASSERT_TRUE(WaitUntil([&] {
      Sleep(50);
      quiet = spy.TakeErases().empty() ? quiet + 1 : 0;
      return quiet == 6;
    }));

    RECT client;
    GetClientRect(window, &client);
    ASSERT_GT(client.bottom, 0) << "the minimised window has no client area";
    const int left = CenteredIconOffset(client.right, 32);
    const int top = CenteredIconOffset(client.bottom, 32);
    // The part from the left edge to the middle of the icon.
    const RECT part = {0, 0, left + 16, client.bottom};
    // Painted by the dialog's own thread, from its queue.
    InvalidateRect(window, &part, FALSE);
    std::vector<MinimisedPaintSpy::IconErase> erases;
    ASSERT_TRUE(WaitUntil([&] {
      erases = spy.TakeErases();
      return !erases.empty();
    })) << "no WM_ICONERASEBKGND while the minimised dialog was painted";
    EXPECT_TRUE(erases[0].while_painting);
    EXPECT_EQ(erases[0].lParam, 0);
    EXPECT_EQ(erases[0].dc_window, window);
    EXPECT_TRUE(EqualRect(&erases[0].clip, &part))
        << "clip box " << erases[0].clip.left << "," << erases[0].clip.top << ","
        << erases[0].clip.right << "," << erases[0].clip.bottom << ": not the paint DC's";

    const std::vector<COLORREF> icon =
        DrawnIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP)));
    const HDC dc = GetDC(window);
    int icon_pixels = 0;
    int background_pixels = 0;
    for (int y = 0; y < part.bottom; ++y) {
      for (int x = 0; x < part.right; ++x) {
        const bool in_icon = x >= left && y >= top && y < top + 32;
        const COLORREF expected = in_icon ? icon[static_cast<size_t>((y - top) * 32 + x - left)]
                                          : MinimisedPaintSpy::kBackground;
        const COLORREF shown = GetPixel(dc, x, y);
        if (shown == expected) ++(in_icon ? icon_pixels : background_pixels);
      }
    }
    ReleaseDC(window, dc);
    const int icon_area = 16 * (std::min<int>(top + 32, part.bottom) - std::max(top, 0));
    EXPECT_EQ(icon_pixels, icon_area) << "pixels of the icon's place that show the icon";
    EXPECT_EQ(background_pixels, part.right * part.bottom - icon_area)
        << "pixels around the icon that show the erased background";

    spy.Hold(false);
    ShowWindowAsync(window, SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }));
  }
  for (const auto& form : kWorkedExample)
    EXPECT_EQ(dialog.Text(static_cast<int>(form.field)), form.text);
  EXPECT_TRUE(dialog.TakeWrites().empty());
}

TEST(CenteredIconOffset, HalvesTheDifferencePlusOneTruncatingTowardZero) {
  const struct {
    int client;
    int icon;
    int offset;
  } cases[] = {
      // The icon fits: the centre, rounded half up.
      {36, 32, 2},
      {41, 32, 5},
      {32, 32, 0},
      {33, 32, 1},
      {160, 32, 64},
      {16, 16, 0},
      {17, 16, 1},
      // It does not: a negative quotient, truncated toward zero.
      {1, 32, -15},
      {0, 32, -15},
      {-10, 32, -20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CenteredIconOffset(c.client, c.icon), c.offset) << c.client << " " << c.icon;
  }
}

// The application's help command reaches OnHelp, sent to the application's
// own map and, as a menu (code 0) or an accelerator (code 1) of the dialog
// would send it, to the dialog, which hands on the commands that its own map
// does not bind.
TEST(ConverterApp, HelpCommandReachesOnHelp) {
  struct HelpRecordingApp : CConverterApp {
    void OnHelp() override { ++helped; }
    std::atomic<int> helped{0};
  } app;
  LRESULT result = -1;
  EXPECT_TRUE(app.OnCmdMsg(WM_COMMAND, CN_COMMAND, ID_HELP, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(app.helped, 1) << "through the application's map";

  DialogDriver dialog;
  SendMessageW(dialog.dialog(), WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
  EXPECT_EQ(app.helped, 2) << "a menu's command, through the dialog";
  SendMessageW(dialog.dialog(), WM_COMMAND, MAKEWPARAM(ID_HELP, 1), 0);
  EXPECT_EQ(app.helped, 3) << "an accelerator's command, through the dialog";
  EXPECT_FALSE(dialog.Ended());
}

// A window whose map binds one command, dispatched to without a window.
class CommandWindow : public CWnd {
 public:
  static constexpr UINT kCommand = 4242;
  void OnCommand() { ++commands; }
  bool Send(UINT code, LPARAM control) {
    LRESULT result = 0;
    return Dispatch(WM_COMMAND, MAKEWPARAM(kCommand, code), control, &result);
  }
  int commands = 0;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommandWindow, CWnd)
ON_COMMAND(kCommand, OnCommand)
END_MESSAGE_MAP()

// ON_COMMAND takes a menu's (0) and an accelerator's (1) command, and a
// button's click (BN_CLICKED, 0); a control's notification of code 1 (a list
// box's LBN_SELCHANGE) is no command.
TEST(MessageMap, OnCommandTakesMenusAcceleratorsAndClicks) {
  const LPARAM control = 0x1234;
  const struct {
    UINT code;
    LPARAM control;
    bool command;
  } cases[] = {{0, 0, true}, {1, 0, true}, {0, control, true}, {1, control, false}};
  for (const auto& c : cases) {
    CommandWindow window;
    EXPECT_EQ(window.Send(c.code, c.control), c.command) << c.code << " " << c.control;
    EXPECT_EQ(window.commands, c.command ? 1 : 0) << c.code << " " << c.control;
  }
}

// A few thousand random keystrokes, pastes and deletions over the five fields.
TEST(ConverterDialog, SoakOfRandomEditsKeepsTheFieldsInStep) {
  DialogDriver dialog;
  std::mt19937 random(20261220);
  const std::string typed = "abcXYZ019+/=&:. ";
  int source = IDC_PLAIN;
  std::string text;
  for (int step = 0; step < 3000 && !::testing::Test::HasFailure(); ++step) {
    const int action = static_cast<int>(random() % 10);
    if (action == 0 || step == 0) {
      // Another field, with a new text pasted over its old one.
      source = kFields[random() % 5];
      const std::string address =
          "http://h" + std::to_string(random()) + ".cn/f?" + std::to_string(random() % 1000);
      text = random() % 2 ? address : BuildLink(static_cast<ConverterField>(source), address);
      // Focusing selects the old text; the paste replaces it and leaves the
      // caret at the end.
      dialog.Focus(source);
      dialog.Paste(Widen(text));
    } else if (action <= 2 && !text.empty()) {
      dialog.Press(VK_BACK);
      text.pop_back();
    } else {
      const char c = typed[random() % typed.size()];
      dialog.Type(std::wstring(1, static_cast<wchar_t>(c)));
      text += c;
    }
    ExpectInStep(dialog, source, text);
  }
}

// One registry value, set for the life of the object; what was there before
// (a value of any type, or none) is put back when it ends.
class ScopedRegistryValue {
 public:
  // `name` null: the key's default value.
  ScopedRegistryValue(HKEY root, const std::string& key, const char* name, const std::string& text)
      : name_(name) {
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = 0;
    had_previous_ =
        RegQueryValueExA(key_, name_, nullptr, &previous_type_, nullptr, &size) == ERROR_SUCCESS;
    if (had_previous_) {
      previous_.resize(size);
      had_previous_ = RegQueryValueExA(key_, name_, nullptr, &previous_type_, previous_.data(),
                                       &size) == ERROR_SUCCESS;
      previous_.resize(size);
    }
    set_ = RegSetValueExA(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  }

  ~ScopedRegistryValue() {
    if (key_ == nullptr) return;
    if (had_previous_) {
      RegSetValueExA(key_, name_, 0, previous_type_, previous_.data(),
                     static_cast<DWORD>(previous_.size()));
    } else {
      RegDeleteValueA(key_, name_);
    }
    RegCloseKey(key_);
  }

  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

  bool set() const { return set_; }

 private:
  const char* name_;
  HKEY key_ = nullptr;
  bool set_ = false;
  bool had_previous_ = false;
  DWORD previous_type_ = REG_NONE;
  std::vector<BYTE> previous_;
};

// The website test comes last: the programs it starts (the recorder, the
// shell's helpers) can take the foreground for a while after it passes, and
// keyboard input goes to the foreground window.
//
// The shell opens web addresses with the program registered for them; the
// test registers a recorder, which logs the address and the show command it
// was started with.
TEST(ConverterDialog, WebsiteButtonOpensTheSiteMaximisedAndLeavesTheDialogAsItWas) {
  const char* recorder = std::getenv("TARVIK_URL_RECORDER");
  const char* log = std::getenv("TARVIK_URL_LOG");
  if (recorder == nullptr || log == nullptr) GTEST_SKIP() << "no URL recorder configured";
  // The recorder is named by its Unix path, which Wine reaches as drive Z:.
  std::string command = std::string("\"Z:") + recorder + "\" \"%1\"";
  for (char& c : command)
    c = c == '/' ? '\\' : c;
  const std::string site(kSiteAddress);
  const std::string scheme = site.substr(0, site.find(':'));
  // Wine's shell reads the handler from the machine's classes only.
  const ScopedRegistryValue handler(HKEY_CLASSES_ROOT, scheme + "\\shell\\open\\command", nullptr,
                                    command);
  ASSERT_TRUE(handler.set()) << "could not register the recorder for " << scheme;
  DeleteFileA(log);

  DialogDriver dialog;
  dialog.Paste(Widen(Worked(ConverterField::Plain)));
  ExpectInStep(dialog, IDC_PLAIN, Worked(ConverterField::Plain));
  dialog.Focus(IDC_VISIT_SITE);
  dialog.Press(VK_SPACE);
  std::string address;
  std::string show;
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::ifstream file(log);
        return std::getline(file, address) && std::getline(file, show);
      },
      30000))
      << "the shell did not start the registered program";
  EXPECT_EQ(address, kSiteAddress);
  EXPECT_EQ(show, std::to_string(SW_SHOWMAXIMIZED));
  EXPECT_FALSE(dialog.Ended());
  for (const auto& form : kWorkedExample)
    EXPECT_EQ(dialog.Text(static_cast<int>(form.field)), form.text);
  EXPECT_TRUE(dialog.TakeWrites().empty());
}

}  // namespace
