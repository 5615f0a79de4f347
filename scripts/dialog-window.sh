# Sourced: focus_dialog_window waits for the converter dialog on $DISPLAY,
# gives it the keyboard focus and prints its X window id.
# Wine may show and replace a window while it sets one up: the one taken is
# the one that is mapped and still there when focused.
focus_dialog_window() {
  local candidate
  for _ in $(seq 120); do
    for candidate in $(xdotool search --onlyvisible --name '^Tarvik v1\.0$' 2>/dev/null); do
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
