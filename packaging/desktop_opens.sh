#!/usr/bin/env bash
# Does what a file manager does on a double-click: runs the Exec line of the
# desktop entry ENTRY with %f replaced by FILE, on the current X display, with
# the programs found on PATH as the entry names them. Then waits for a window
# of the program whose title matches TITLE (an extended regular expression);
# with BOX, also for a second window whose title matches BOX (File > Open's
# error box for a file that cannot be used).
#   desktop_opens.sh ENTRY FILE TITLE [BOX]
set -euo pipefail
entry=$1 file=$2 title=$3 box=${4:-}
[ -n "${DISPLAY:-}" ] || { echo "desktop_opens: no X display" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "desktop_opens: xdotool is missing (scripts/install-deps.sh)" >&2; exit 2; }

exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -ra words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
  # Each field code is one argument of its own; %f is the one file.
  if [ "$word" = %f ]; then command+=("$file"); else command+=("$word"); fi
done
[[ " ${command[*]} " == *" $file "* ]] || { echo "desktop_opens: the Exec line '$exec_line' takes no file" >&2; exit 1; }

"${command[@]}" & pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null || true' EXIT
# The titles of the program's visible windows, matched here: xdotool's own
# --name also matches windows whose name does not fit the pattern.
visible() { xdotool search --onlyvisible --pid $pid --name . getwindowname %@ 2>/dev/null || true; }
wait_for() {
  for _ in $(seq 600); do
    visible | grep -qE -- "$1" && return 0
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
for wanted in "$title" ${box:+"$box"}; do
  if ! wait_for "$wanted"; then
    echo "desktop_opens: no window titled /$wanted/ after '${command[*]}'; its windows:" >&2
    visible >&2
    exit 1
  fi
done
echo "desktop_opens: '${command[*]}' shows /$title/${box:+ and /$box/}"
