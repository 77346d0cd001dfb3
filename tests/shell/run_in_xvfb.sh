#!/usr/bin/env bash
# Runs a program under a private Xvfb server with its own temporary HOME and XDG folders. When the program
# fails, what Xvfb said is shown too.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY
status=0
xvfb-run -a -e "$scratch/xvfb.log" -s "-screen 0 1600x1000x24 -nolisten tcp" "$@" || status=$?
if ((status != 0)) && [[ -s $scratch/xvfb.log ]]; then
    echo "--- Xvfb:"
    cat "$scratch/xvfb.log"
fi
exit "$status"
