#!/usr/bin/env bash
# One launcher per data folder in a real window system (run through run_in_xvfb.sh):
#   without a session bus, a second start beside the running launcher opens no launcher window, leaves the
#   data folder alone and says "Vorn Launcher is already running" in a small window until that is closed;
#   on a session bus (dbus-run-session), the second start brings the running launcher's window forward (it
#   takes the keyboard focus) and ends at once with no window of its own.
#
#   launcher_single_window.sh LAUNCHER SCREENSHOT.png
#
# Each step waits for its end state with a generous limit (a loaded machine is slow, never wrong).
set -uo pipefail
launcher=$1
shot=$2
mode=${3:-no-bus}

source "$(dirname "$0")/no_outside_services.sh"
export XDG_DATA_HOME=$HOME/data-$mode
mkdir -p "$XDG_DATA_HOME"
if [[ $mode == no-bus ]]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$HOME/no-session-bus
fi
root=$XDG_DATA_HOME/Vorn
title="Vorn Launcher is already running"
line="Vorn Launcher is already running with this data folder ($root)."

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() { echo "FAIL [$mode] $*"; for f in "$HOME"/$mode-*.err; do echo "--- $f"; cat "$f"; done; exit 1; }
ok() { echo "ok   [$mode] $*"; }
# Polls `$1` (a command) until it succeeds, at most `$2` seconds.
until_true() {
    local deadline=$((SECONDS + $2))
    until eval "$1"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
visible_launcher_windows() { xdotool search --onlyvisible --name '^Vorn$' 2>/dev/null | wc -l; }

"$launcher" 2>"$HOME/$mode-first.err" &
first=$!
pids+=("$first")
until_true '[[ -s $root/accounts.json ]] || ! kill -0 $first 2>/dev/null' 90 || fail "the first launcher's page never answered"
kill -0 "$first" 2>/dev/null || fail "the first launcher exited early"
until_true '(($(visible_launcher_windows) == 1))' 30 || fail "the first launcher's window did not appear"
ok "the first launcher runs with its window"

# What a start alone on the folder would remove: a marked folder no record names.
mkdir -p "$root/instances/Papa" && touch "$root/instances/Papa/.vorn-unrecorded"

if [[ $mode == no-bus ]]; then
    "$launcher" 2>"$HOME/$mode-second.err" &
    second=$!
    pids+=("$second")
    until_true '[[ -n $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null) ]] || ! kill -0 $second 2>/dev/null' 60 \
        || fail "no window titled \"$title\" appeared"
    kill -0 "$second" 2>/dev/null || fail "the second start ended without showing why"
    dialog=$(xdotool search --onlyvisible --name "^$title\$" | head -1)
    ok "the second start shows \"$title\""
    (($(visible_launcher_windows) == 1)) || fail "a second launcher window opened"
    [[ $(cat "$HOME/$mode-second.err") == "$line" ]] || fail "the second start said '$(cat "$HOME/$mode-second.err")'"
    [[ -f $root/instances/Papa/.vorn-unrecorded ]] || fail "the second start tidied the data folder"
    ok "no second launcher window, the data folder left alone, the reason on standard error"

    # Taken once the window has painted its text.
    geometry=$(xwininfo -id "$dialog" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print w "x" h "+" x "+" y}')
    colours=0
    until_true 'import -window root "$HOME/dialog.png" 2>/dev/null && colours=$(convert "$HOME/dialog.png" -crop "$geometry" +repage -format %k info:) && ((colours > 8))' 30 \
        || fail "the window that says why stays blank"
    convert "$HOME/dialog.png" -crop "$geometry" +repage "$shot.$$.tmp.png" && mv -f "$shot.$$.tmp.png" "$shot"

    xdotool windowfocus --sync "$dialog" key Escape
    until_true '! kill -0 $second 2>/dev/null' 30 || fail "closing the window did not end the second start"
    wait "$second"
    status=$?
    ((status == 0)) || fail "the second start ended with $status"
    ok "closing the window ends the second start"
else
    # The focus goes elsewhere first, so that coming forward shows.
    owned=" $(xdotool search --pid "$first" 2>/dev/null | tr '\n' ' ') "
    xdotool windowfocus "$(xwininfo -root | awk '/Window id/{print $4}')"
    until_true '[[ $owned != *" $(xdotool getwindowfocus 2>/dev/null) "* ]]' 30 || fail "the focus stays with the launcher"
    timeout 60 "$launcher" 2>"$HOME/$mode-second.err"
    status=$?
    ((status == 0)) || fail "the second start ended with $status"
    [[ $(cat "$HOME/$mode-second.err") == "$line" ]] || fail "the second start said '$(cat "$HOME/$mode-second.err")'"
    [[ -z $(xdotool search --name "^$title\$" 2>/dev/null) ]] || fail "the second start showed a window although the launcher answered"
    (($(visible_launcher_windows) == 1)) || fail "a second launcher window opened"
    ok "the second start ended at once with no window of its own"
    until_true '[[ $owned == *" $(xdotool getwindowfocus 2>/dev/null) "* ]]' 30 \
        || fail "the running launcher's window did not come forward (focus on $(xdotool getwindowfocus), launcher's: $owned)"
    ok "the running launcher's window came forward"
fi
kill -0 "$first" 2>/dev/null || fail "the first launcher ended"
[[ -f $root/instances/Papa/.vorn-unrecorded ]] || fail "the data folder was tidied under the running launcher"

if [[ $mode == no-bus ]]; then
    kill "$first"
    wait "$first" 2>/dev/null
    exec dbus-run-session -- "$0" "$launcher" "$shot" bus
fi
