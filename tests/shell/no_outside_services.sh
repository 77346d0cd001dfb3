# Sourced by the real-window tests: every outside service points at a closed loopback port, so nothing
# leaves the machine.
for service in MS_LOGIN XBL_AUTH XSTS MC_SERVICES VERSION_MANIFEST ASSETS FABRIC_META QUILT_META FABRIC_MAVEN \
    ADOPTIUM MODRINTH CURSEFORGE_API CURSEFORGE_FILES CURSEFORGE_CDN UPDATE_FEED; do
    export "VORN_${service}_URL=http://127.0.0.1:9"
done
export NO_PROXY=127.0.0.1,localhost,::1
