#!/usr/bin/env bash
# The real launcher under Xvfb (run through run_in_xvfb.sh): its window appears at 1220 x 760, a screenshot
# of it is not blank, and the page's first command reaches the real dispatcher, whose start-up snapshot
# then creates the account "Player" in a fresh data folder.
set -uo pipefail
launcher=$1
shot=$2
"$launcher" 2>"$HOME/launcher.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
fail() { echo "FAIL $*"; cat "$HOME/launcher.err"; exit 1; }

accounts="$XDG_DATA_HOME/Vorn/accounts.json"
for _ in $(seq 1 600); do
    [[ -s $accounts ]] && break
    kill -0 "$pid" 2>/dev/null || fail "the launcher exited early"
    sleep 0.1
done
[[ -s $accounts ]] || fail "no command reached the dispatcher (no accounts.json)"
grep -q '"username": "Player"' "$accounts" || fail "accounts.json holds no Player: $(cat "$accounts")"
echo "ok   the page's first command reached the dispatcher"

geometry=$(xwininfo -root -tree | grep '"Vorn"' | grep -o '[0-9]*x[0-9]*+' | grep -v '^10x10' | head -1)
[[ $geometry == 1220x760+ ]] || fail "window geometry is '$geometry', not 1220x760"
echo "ok   the window is 1220 x 760"

# The page paints in its own time: take screenshots until one shows it (at most about 40 s).
colours=0
for _ in $(seq 1 160); do
    import -window root "$shot" || fail "import could not take a screenshot"
    colours=$(convert "$shot" -crop 1220x760+190+120 +repage -format %k info:)
    ((colours > 32)) && break
    sleep 0.25
done
((colours > 32)) || fail "the screenshot is blank ($colours colours)"
echo "ok   the screenshot shows the window ($colours colours)"
