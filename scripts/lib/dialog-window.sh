# shellcheck shell=bash
# Sourced, not run: focus_dialog_window waits for the converter dialog on
# $DISPLAY, makes it the active window and prints its X window id.
# Wine may show and replace a window while it sets one up: the one taken is
# the one that is mapped and still there when focused.
# Wine activates the new dialog before it makes it the foreground window, so
# the dialog starts with a grey caption although it has the keyboard. The
# prefix lets the foreground follow the X input focus (scripts/wine-run.sh):
# moving the focus to the root window and back is a change of foreground that
# Wine paints as active.
focus_dialog_window() {
  local candidate root
  root="$(xwininfo -root | awk '/Window id:/ { print $4 }')"
  for _ in $(seq 120); do
    for candidate in $(xdotool search --onlyvisible --name '^Tarvik v1\.0$' 2>/dev/null); do
      xdotool windowfocus --sync "$root" 2>/dev/null || true
      if xdotool windowfocus --sync "$candidate" 2>/dev/null; then
        echo "$candidate"
        return 0
      fi
    done
    sleep 0.5
  done
  echo "the dialog did not appear" >&2
  return 1
}
