#pragma once
// Message maps: each class that handles messages has one flat, static table,
// read top to bottom, with one line per message, notification code and
// control identifier. A table is chained to its base class's table; lookup
// walks from the most derived class up. The macros expand to plain data.
//
// Handlers take no arguments. Most return nothing; WM_QUERYDRAGICON's handler
// returns the cursor to show, which becomes the message's result.

#include <windows.h>

class CCmdTarget;

using AfxVoidHandler = void (CCmdTarget::*)();
using AfxCursorHandler = HCURSOR (CCmdTarget::*)();

struct AFX_MSGMAP_ENTRY {
  UINT message;  // 0 ends the table
  UINT code;     // WM_COMMAND: the notification code (CN_COMMAND for a command), else 0
  UINT id;       // WM_COMMAND: the control or command identifier, else 0
  AfxVoidHandler on_void;
  AfxCursorHandler on_cursor;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* base;
  const AFX_MSGMAP_ENTRY* entries;
};

// In the class body.
#define DECLARE_MESSAGE_MAP()                   \
 public:                                        \
  static const AFX_MSGMAP* GetThisMessageMap(); \
                                                \
 protected:                                     \
  const AFX_MSGMAP* GetMessageMap() const override;

// In the class's source file, around the entries.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { \
    return GetThisMessageMap();                       \
  }                                                   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
    using ThisClass [[maybe_unused]] = theClass;      \
    using TheBaseClass = baseClass;                   \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                     \
  { 0, 0, 0, nullptr, nullptr }                                               \
  }                                                                           \
  ;                                                                           \
  static const AFX_MSGMAP map = {TheBaseClass::GetThisMessageMap(), entries}; \
  return &map;                                                                \
  }

#define AFX_VOID_ENTRY(message, code, id, member)                                             \
  {(message), (code), static_cast<UINT>(id), static_cast<AfxVoidHandler>(&ThisClass::member), \
   nullptr},

// void OnPaint()
#define ON_WM_PAINT() AFX_VOID_ENTRY(WM_PAINT, 0, 0, OnPaint)

// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, nullptr, static_cast<AfxCursorHandler>(&ThisClass::OnQueryDragIcon)},

// The code of a command in WM_COMMAND: a menu item's and a button's click
// (BN_CLICKED) are 0; an accelerator's is 1, which the dispatch turns into 0
// for a message that comes from no control (lParam 0), as Win32 defines it.
inline constexpr UINT CN_COMMAND = 0;
inline constexpr UINT kAcceleratorCode = 1;

// void member(): a command (menu, accelerator, button IDOK / IDCANCEL)
#define ON_COMMAND(id, member) AFX_VOID_ENTRY(WM_COMMAND, CN_COMMAND, id, member)

// void member(): the text of edit control `id` has changed
#define ON_EN_CHANGE(id, member) AFX_VOID_ENTRY(WM_COMMAND, EN_CHANGE, id, member)

// void member(): button `id` was clicked
#define ON_BN_CLICKED(id, member) AFX_VOID_ENTRY(WM_COMMAND, BN_CLICKED, id, member)
