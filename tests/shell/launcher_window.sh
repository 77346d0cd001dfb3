#!/usr/bin/env bash
# The real launcher under Xvfb (run through run_in_xvfb.sh): its window appears at 1220 x 760, a screenshot
# of it is not blank, and the page's first command reaches the real dispatcher, whose start-up snapshot
# then creates the account "Player" in a fresh data folder.
#
# Each step waits for its end state with a generous limit (a loaded machine is slow, never wrong), and the
# screenshot is taken in this run's own folder, so runs side by side never read each other's picture.
set -uo pipefail
launcher=$1
shot=$2

source "$(dirname "$0")/no_outside_services.sh"

"$launcher" 2>"$HOME/launcher.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
fail() { echo "FAIL $*"; cat "$HOME/launcher.err"; exit 1; }

accounts="$XDG_DATA_HOME/Vorn/accounts.json"
deadline=$((SECONDS + 90))
until [[ -s $accounts ]]; do
    kill -0 "$pid" 2>/dev/null || fail "the launcher exited early"
    ((SECONDS < deadline)) || fail "no command reached the dispatcher in 90 s (no accounts.json)"
    sleep 0.1
done
grep -q '"username": "Player"' "$accounts" || fail "accounts.json holds no Player: $(cat "$accounts")"
echo "ok   the page's first command reached the dispatcher"

# The launcher's window (GTK's 10 x 10 leader window has the same name): "1220x760+190+120".
window_geometry() {
    xwininfo -root -tree | grep '"Vorn"' | grep -o '[0-9]\+x[0-9]\+[+-][0-9]\+[+-][0-9]\+' | grep -v '^10x10+' | head -1
}
deadline=$((SECONDS + 30))
until [[ $(window_geometry) == 1220x760+* ]] || ((SECONDS >= deadline)); do sleep 0.1; done
geometry=$(window_geometry)
[[ $geometry == 1220x760+* ]] || fail "window geometry is '$geometry', not 1220x760"
echo "ok   the window is 1220 x 760"

# The page paints in its own time: take screenshots until one shows it.
own="$HOME/launcher-window.png"
colours=0
deadline=$((SECONDS + 90))
while ((SECONDS < deadline)); do
    if import -window root "$own" 2>"$HOME/import.err"; then
        colours=$(convert "$own" -crop "$geometry" +repage -format %k info:) || colours=0
        ((colours > 32)) && break
    fi
    sleep 0.25
done
((colours > 32)) || fail "the screenshot is blank ($colours colours) after 90 s $(cat "$HOME/import.err")"
cp "$own" "$shot.$$.tmp" && mv -f "$shot.$$.tmp" "$shot"
echo "ok   the screenshot shows the window ($colours colours)"
