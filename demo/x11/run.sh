#!/usr/bin/env bash
# The main job on a real desktop: brings up a private X11 display (demo/x11/desktop.sh), starts
# our GTK test application and gtk3-widget-factory on it, and plays a host application
# against the real quillfern, printing each request, its response, and what the test
# application itself reports happened to it. The host's own screenshots of the display, taken
# with ImageMagick's `import` before and after the session (quillfern never captures), go to
# the picture folder. Everything it started ends on every way out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quillfern="${1:?usage: demo/x11/run.sh path/to/quillfern path/to/qf_gtk_target [picture-folder]}"
target="${2:?usage: demo/x11/run.sh path/to/quillfern path/to/qf_gtk_target [picture-folder]}"
pictures="${3:-}"
width=1440
height=900
# shellcheck source=demo/x11/desktop.sh
source "$here/desktop.sh"
helper_pid=""
finish() {
  [ -z "$helper_pid" ] || kill "$helper_pid" 2>/dev/null || true
  desktop_stop
}
trap finish EXIT
trap 'exit 130' INT TERM

say() { printf '\n%s\n' "$*"; }

# The test application prints one line for each thing that really happened to it.
app_lines_shown=0
show_app_lines() {
  local total
  total=$(wc -l <"$desktop_folder/target.out")
  if [ "$total" -gt "$app_lines_shown" ]; then
    tail -n +"$((app_lines_shown + 1))" "$desktop_folder/target.out" | head -n "$((total - app_lines_shown))" |
      sed 's/^/      app    /'
    app_lines_shown=$total
  fi
}

# Sends one request, prints it and the answer (long answers shortened on screen), and keeps
# the answer in $response.
response=""
send() {
  local request="$1"
  printf '  host   -> %s\n' "$request"
  printf '%s\n' "$request" >&"$to_helper"
  if ! IFS= read -r -t 30 response <&"$from_helper"; then
    echo "quillfern did not answer" >&2
    exit 1
  fi
  if [ "${#response}" -gt 700 ]; then
    printf '  helper <- %s… (%d characters in all)\n' "${response:0:700}" "${#response}"
  else
    printf '  helper <- %s\n' "$response"
  fi
  # The application reports what happened to it a moment after the answer.
  sleep 0.2
  show_app_lines
}

# The ref of the first node of a snapshot with this role and subrole (none: a node without one).
ref_of() {
  jq -r --arg role "$1" --arg subrole "${2:-}" '
    [.result.tree | .. | objects | select(.role? == $role and (.subrole // "") == $subrole)][0].ref // empty' <<<"$3"
}

# A fresh capture bound to the whole display, as a host that just took its screenshot would.
bind_screenshot() {
  send '{"op":"capture_begin","id":'"$1"'}'
  local token generation
  token="$(jq -r '.result.capture_token' <<<"$response")"
  generation="$(jq -c '.result.topology.generation // 0' <<<"$response")"
  send '{"op":"frame_bind","id":'"$(($1 + 1))"',"capture_token":"'"$token"'","binding_id":"'"$2"'","image":{"width":'"$width"',"height":'"$height"'},"display":{"x":0,"y":0,"width":'"$width"',"height":'"$height"'},"topology_generation":'"$generation"'}'
  bound_generation="$generation"
}

# Where the test application's button lies now, as fractions of the screenshot.
button_fraction() {
  local x y place
  x="$(xwininfo -id "$target_window" | awk '/Absolute upper-left X/ {print $4}')"
  y="$(xwininfo -id "$target_window" | awk '/Absolute upper-left Y/ {print $4}')"
  place="$(grep -m1 '^place: button' "$desktop_folder/target.out")"
  read -r _ _ px py pw ph <<<"$place"
  awk -v x="$x" -v y="$y" -v px="$px" -v py="$py" -v pw="$pw" -v ph="$ph" -v w="$width" -v h="$height" \
    'BEGIN { printf "\"x\":%.5f,\"y\":%.5f", (x + px + pw / 2) / w, (y + py + ph / 2) / h }'
}

screenshot() {
  [ -n "$pictures" ] || return 0
  mkdir -p "$pictures"
  import -window root "$pictures/$1"
}

started=$(date +%s.%N)
desktop_start "${width}x${height}"
# The Debian application first, then ours, which the window manager puts in front of it.
desktop_launch factory gtk3-widget-factory
wait_for_window() {
  local found="" tries=0
  until found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)" && [ -n "$found" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "no window named $1 came up" >&2; return 1; }
    sleep 0.05
  done
  printf '%s' "$found"
}
wait_for_window '^gtk3-widget-factory$' >/dev/null
desktop_launch target "$target" --title "Target" --at 560 60 --rows 12
target_window="$(wait_for_window '^Target$')"
tries=0
until grep -q '^ready' "$desktop_folder/target.out" 2>/dev/null &&
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$target_window" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || { echo "the test application did not come up in front" >&2; exit 1; }
  [ $((tries % 20)) -ne 0 ] || xdotool windowactivate "$target_window" >/dev/null 2>&1 || true
  sleep 0.05
done
app_lines_shown=$(wc -l <"$desktop_folder/target.out")
printf 'A private X display %s (%dx%d): openbox, a session bus, the accessibility bus,\n' "$DISPLAY" "$width" "$height"
printf 'gtk3-widget-factory and our GTK test application "Target" in front (up in %.1f s).\n' \
  "$(echo "$(date +%s.%N) - $started" | bc)"
screenshot x11-before.png

# quillfern refuses the windows of the host, of whatever the host started and of what started
# the host. This script started the applications, so the host's part is played by a process
# of its own beside them, whose pid quillfern is given.
desktop_launch host sleep 100000
host_pid=${desktop_pids[-1]}
coproc QF { "$quillfern" --host-pid "$host_pid" 2>"$desktop_folder/quillfern.stderr"; }
helper_pid=$QF_PID
to_helper=${QF[1]}
from_helper=${QF[0]}

say "The host starts quillfern with its pid, greets it, checks the accessibility bus and opens the session."
send '{"op":"hello","id":1,"protocol":1}'
send '{"op":"a11y_probe","id":2}'
send '{"op":"open","id":3}'

say "The windows of the desktop, as the window manager stacks them."
send '{"op":"a11y_list_windows","id":4}'

say "A click through a binding: the host took its screenshot, binds it, and clicks at the pixel of the button \"Press me\"."
bind_screenshot 10 shot-1
send '{"op":"act","id":12,"binding_id":"shot-1","topology_generation":'"$bound_generation"','"$(button_fraction)"',"action":{"kind":"click","button":"left"}}'

say "The window moves between the screenshot and the click: the click is refused and nothing is posted."
bind_screenshot 13 shot-2
fraction="$(button_fraction)"
xdotool windowmove --sync "$target_window" 620 200 >/dev/null 2>&1 || xdotool windowmove "$target_window" 620 200
sleep 0.3
send '{"op":"act","id":15,"binding_id":"shot-2","topology_generation":'"$bound_generation"','"$fraction"',"action":{"kind":"click","button":"left"}}'

say "Typing into the text field: a snapshot of the window in front, focus on the field, the text typed with the keyboard, and read back."
send '{"op":"a11y_snapshot","id":20}'
text_ref="$(ref_of AXTextField "" "$response")"
[ -n "$text_ref" ] || { echo "the snapshot has no text field" >&2; exit 1; }
token="$(jq -r '.result.tree_token' <<<"$response")"
send '{"op":"a11y_act","id":21,"tree_token":"'"$token"'","node_ref":'"$text_ref"',"action":{"kind":"focus"}}'
send '{"op":"a11y_snapshot","id":22}'
token="$(jq -r '.result.tree_token' <<<"$response")"
send '{"op":"a11y_type","id":23,"tree_token":"'"$token"'","text":"Hello from quillfern"}'
send '{"op":"a11y_snapshot","id":24}'
snapshot="$response"
token="$(jq -r '.result.tree_token' <<<"$response")"
send '{"op":"a11y_read","id":25,"tree_token":"'"$token"'","node_ref":'"$text_ref"'}'


say "The password field is a secure field: its node shows only its role, and reading it is refused."
password_ref="$(ref_of AXTextField AXSecureTextField "$snapshot")"
[ -n "$password_ref" ] || { echo "the snapshot has no password field" >&2; exit 1; }
send '{"op":"a11y_read","id":26,"tree_token":"'"$token"'","node_ref":'"$password_ref"'}'

say "A menu item by its path: File, Reset."
send '{"op":"a11y_snapshot","id":30}'
token="$(jq -r '.result.tree_token' <<<"$response")"
send '{"op":"a11y_menu","id":31,"tree_token":"'"$token"'","path":["File","Reset"]}'

say "The Debian application: gtk3-widget-factory is brought to the front by its title."
send '{"op":"a11y_activate","id":40,"title":"widget"}'
send '{"op":"a11y_snapshot","id":41,"max_depth":3}'

say "Back to the test application, which shows the press and the typed text in the last screenshot."
send '{"op":"a11y_activate","id":42,"title":"Target"}'

say "The host ends the session; quillfern answers and exits."
send '{"op":"close","id":99}'
exec {to_helper}>&- 2>/dev/null || true
wait "$helper_pid" || true
helper_pid=""
screenshot x11-after.png
[ -z "$pictures" ] ||
  printf '\nScreenshots of the X display, taken by the host: %s (before) and %s (after)\n' \
    "$pictures/x11-before.png" "$pictures/x11-after.png"
if [ -s "$desktop_folder/quillfern.stderr" ]; then
  echo "unexpected output on standard error:" >&2
  cat "$desktop_folder/quillfern.stderr" >&2
  exit 1
fi
