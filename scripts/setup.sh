#!/usr/bin/env bash
# Installs whatever the build and the tests need and is not yet on this Debian 12 machine.
# Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config git curl
    nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libzip-dev libarchive-dev libicu-dev libbrotli-dev
    libgtk-3-dev libwebkit2gtk-4.1-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    default-jdk-headless locales
    nodejs npm
    xvfb xauth x11-utils xdotool dbus-daemon imagemagick chromium
    fonts-inter fonts-jetbrains-mono
)

missing=()
for p in "${packages[@]}"; do
    # Node.js may come from outside Debian's packages; a working node/npm is enough.
    if [[ "$p" == nodejs || "$p" == npm ]] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then continue; fi
    # A JDK on PATH counts for the headless JDK.
    if [[ "$p" == default-jdk-headless ]] && command -v javac >/dev/null 2>&1; then continue; fi
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if ((node_major < 20)); then
    echo "setup: Node.js 20 or newer is needed for the front end (found $(node --version))" >&2
    exit 1
fi

if [[ -f ui/package.json ]]; then
    stamp=ui/node_modules/.vorn-installed
    if [[ ! -f $stamp || ui/package.json -nt $stamp || ( -f ui/package-lock.json && ui/package-lock.json -nt $stamp ) ]]; then
        echo "setup: installing front-end packages"
        if [[ -f ui/package-lock.json ]]; then (cd ui && npm ci --no-audit --no-fund); else (cd ui && npm install --no-audit --no-fund); fi
        touch "$stamp"
    fi
fi
