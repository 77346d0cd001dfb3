#!/usr/bin/env bash
# Screenshots of the real launcher window for review: every screen, the Settings sections and the four
# dialogs, at 1440 x 900, at the launcher's own 1220 x 760 and at the minimum 980 x 640, in the dark and the light
# appearance.
#
#   tests/shell/screenshots.sh [BUILD_DIR [OUT_DIR]]      (default build/, build/screenshots/)
#
# The window runs under a private Xvfb (run_in_xvfb.sh) on a fresh data folder, against the loopback fake
# services (screenshot_services.json), so Mods, Versions, sign-in and the update dialog show real answers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
out=${2:-$build/screenshots}

if [[ ${VORN_SCREENSHOTS_IN_XVFB:-} != 1 ]]; then
    VORN_SCREENSHOTS_IN_XVFB=1 exec "$here/run_in_xvfb.sh" "$0" "$build" "$out"
fi

for program in vorn-screenshot-tour vorn-fake-services; do
    [[ -x $build/$program ]] || { echo "FAIL $build/$program is not built (make build)"; exit 1; }
done

coproc FAKE { exec "$build/vorn-fake-services" "$here/screenshot_services.json" 2>&1; }
fake_pid=$FAKE_PID
trap 'exec {FAKE[1]}>&- 2>/dev/null; wait "$fake_pid" 2>/dev/null || true' EXIT
url=
while read -r -t 60 line <&"${FAKE[0]}"; do
    if [[ $line =~ ^VORN_FAKE_URL\ (http://[^ ]+) ]]; then url=${BASH_REMATCH[1]}; break; fi
done
[[ -n $url ]] || { echo "FAIL the fake services printed no address"; exit 1; }

# Every service the launcher knows goes to the fakes (nothing leaves the machine).
export NO_PROXY=127.0.0.1,localhost,::1
export VORN_MS_LOGIN_URL=$url/ms VORN_XBL_AUTH_URL=$url/xbl VORN_XSTS_URL=$url/xsts VORN_MC_SERVICES_URL=$url/mcs
export VORN_VERSION_MANIFEST_URL=$url VORN_ASSETS_URL=$url/assets VORN_FABRIC_META_URL=$url/fabric
export VORN_QUILT_META_URL=$url/quilt VORN_FABRIC_MAVEN_URL=$url/maven VORN_ADOPTIUM_URL=$url/adoptium
export VORN_MODRINTH_URL=$url/modrinth VORN_CURSEFORGE_API_URL=$url/cf VORN_CURSEFORGE_FILES_URL=$url/cff
export VORN_CURSEFORGE_CDN_URL=$url/cdn VORN_UPDATE_FEED_URL=$url/feed

# The tour writes into this run's own folder; the set replaces the one in OUT_DIR only at the end, so
# runs side by side never delete or mix each other's pictures.
shots="$HOME/screenshots"
mkdir -p "$shots" "$out"
status=0
"$build/vorn-screenshot-tour" "$here/screenshot_tour.js" "$shots" 2>"$HOME/tour.err" || status=$?
rm -f "$out"/*.png
cp "$shots"/*.png "$out"/ 2>/dev/null || true
if ((status != 0)); then
    echo "FAIL the tour stopped"
    cat "$HOME/tour.err"
    exit 1
fi
