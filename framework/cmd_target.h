#pragma once
// The root of every class that has a message map: finds and calls the
// handler that a message, notification code and identifier are bound to.

#include "framework/message_map.h"

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  static const AFX_MSGMAP* GetThisMessageMap();

  // Calls the handler bound to the message, if any, and sets `result` to its
  // result (0 for handlers that return nothing). Returns whether one was found.
  // For WM_COMMAND, `code` is the notification code, and CN_COMMAND for a
  // command from a menu or an accelerator alike (CWnd's dispatch makes it so).
  bool OnCmdMsg(UINT message, UINT code, UINT id, LRESULT* result);

 protected:
  virtual const AFX_MSGMAP* GetMessageMap() const;
};
