#pragma once
// Runs the real converter dialog, made from the program's own resources, on a
// thread of its own, and drives it from the test's thread as a user does:
// keyboard input through the system's input queue, the clipboard, and the
// dialog's own controls read back by their identifiers. Every write into an
// edit field (WM_SETTEXT) is logged, in order.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class DialogDriver {
 public:
  DialogDriver();
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  HWND dialog() const { return dialog_; }

  // The text of control `id`, as the program's ANSI calls see it.
  std::string Text(int id) const;
  // The identifier of the control that has the keyboard focus, or 0.
  int FocusId() const;

  // Moves the focus to control `id` the way the dialog manager does; the
  // text of an edit control is then all selected.
  void Focus(int id);
  void Type(const std::wstring& text);
  void Press(WORD key, bool control = false, bool alt = false);
  // Puts `text` on the clipboard and presses Ctrl+V.
  void Paste(const std::wstring& text);

  // The fields written since the last call, in order.
  std::vector<int> TakeWrites();

  // Waits for the dialog to end and returns DoModal's result.
  INT_PTR WaitForEnd();
  bool Ended() const { return ended_; }

 private:
  void Start();
  void TakeForeground();

  std::thread thread_;
  std::atomic<HWND> dialog_{nullptr};
  std::atomic<bool> ended_{false};
  INT_PTR result_ = 0;
};

// Polls `condition` until it holds or `milliseconds` pass; returns it.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000);
