/*
 * Puts the companion-mod archive into an instance's mods folder, or takes it out. The install
 * first deletes every companion file name and stops there when disabling. Otherwise it checks the
 * game version and loader, and fetches Fabric API from Modrinth when no jar named like it is in
 * the folder. The archive is then copied from a bundled_mods folder, or written from the embedded
 * bytes for 26.x, into a hidden temporary file. That file is renamed over the target.
 */
#include "visuals/visuals_mod.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/utf8.h"
#include "lib/instance_dirs.h"
#include "lib/list_orders.h"
#include "lib/safe_path.h"
#include "lib/text_case.h"
#include "net/verified_download.h"
#include "visuals/embedded_visuals_jar.h"
#include "platform/file_in_use.h"
#include "platform/own_files.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Both lines' archives, enabled or ".disabled", are removed whatever the instance's version is. An
// instance switched between game lines is therefore left with no archive of the other line.
constexpr std::array<std::string_view, 4> kCompanionFiles{"VornVisuals-1.21.11.jar", "VornVisuals-26.x.jar",
                                                          "VornVisuals-1.21.11.jar.disabled",
                                                          "VornVisuals-26.x.jar.disabled"};

// Creates or truncates the file. fchmod sets the mode even on an existing file, which open's mode
// argument leaves alone. The loop handles partial writes and retries on EINTR. A failed close is
// reported because buffered data may not have reached the file.
Status write_bytes(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnFileMode);
    if (fd < 0) return error(std::strerror(errno));
    if (::fchmod(fd, kOwnFileMode) != 0) {
        std::string text = std::strerror(errno);
        ::close(fd);
        return error(text);
    }
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string text = std::strerror(errno);
            ::close(fd);
            return error(text);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) return error(std::strerror(errno));
    return ok_status();
}

// Names the places really searched: the "bundled_mods" folder beside this executable and the data root's.
std::string missing_archive_text(const DataDirs& dirs, std::string_view jar, const std::optional<fs::path>& exe) {
    // When the executable path is unknown, a generic phrase takes its place in the message.
    const std::string beside = exe ? path_text_lossy(*exe) : std::string("the launcher's executable");
    return "Could not find " + std::string(kBundledModsFolder) + "/" + std::string(jar) + " beside " + beside +
           " or in " + path_text_lossy(dirs.root / kBundledModsFolder) + ".";
}

// Answers value[outer][inner] as a string. The answer is none when either level is missing or not
// an object, or when the inner value is not accepted by json_string_or_none.
std::optional<std::string> string_at(const nlohmann::json& value, std::string_view outer,
                                     std::string_view inner) {
    if (!value.is_object()) return std::nullopt;
    auto a = value.find(outer);
    if (a == value.end() || !a->is_object()) return std::nullopt;
    auto b = a->find(inner);
    if (b == a->end()) return std::nullopt;
    return json_string_or_none(*b);
}

// Downloads the newest Fabric API build for the instance's game version into the mods folder.
Status fetch_fabric_api(const HttpClient& http, const ServiceEndpoints& endpoints, const fs::path& mods,
                        const std::string& mc_version) {
    auto request =
        HttpRequest::get(endpoints.modrinth + "/v2/project/" + std::string(kFabricApiProjectId) + "/version");
    // Both filters are JSON arrays inside the query, for example game_versions=["1.21.11"].
    request.with_query("loaders", R"(["fabric"])").with_query("game_versions", "[\"" + mc_version + "\"]");
    auto fetched = http.fetch(request);
    const HttpOutcome& outcome = fetched.outcome;
    // Only a send failure gets the game version added as context. Any other unsuccessful outcome
    // is answered with its own error text.
    if (outcome.failure == HttpOutcome::Failure::Send) {
        return error("Failed fetching Fabric API for " + mc_version + ": " + outcome.error);
    }
    if (!outcome.ok()) return error(outcome.error);
    auto body = fetched.response.json();
    if (!body) return error(body.error());

    const nlohmann::json& versions = *body;
    if (!versions.is_array()) return error("Invalid Modrinth Fabric API response");
    if (versions.empty())
        return error("No Fabric API build found on Modrinth for Minecraft " + mc_version + ".");
    // The first listed version is the one used.
    const nlohmann::json& newest = versions.front();
    if (!newest.is_object() || !newest.contains("files") || !newest["files"].is_array()) {
        return error("Missing Fabric API files");
    }
    const nlohmann::json& files = newest["files"];
    if (files.empty()) return error("No downloadable Fabric API jar found");
    // A file marked primary is preferred; otherwise the first file listed is used.
    nlohmann::json file = first_primary_file(files).value_or(files.front());

    // Only the last component of the service's name is used, and only when it is a plain file name.
    std::string name = "fabric-api.jar";
    if (file.is_object()) {
        if (auto given = json_string_or_none(file.value("filename", nlohmann::json()))) {
            // For a filename of "sub/fabric-api-0.1.jar" the name becomes "fabric-api-0.1.jar".
            // When safe_join rejects the last component, the default "fabric-api.jar" stays.
            std::string last(last_path_component(*given));
            if (safe_join(mods, last)) name = last;
        }
    }
    auto url = file.is_object() ? json_string_or_none(file.value("url", nlohmann::json())) : std::nullopt;
    if (!url) return error("Missing Fabric API download URL");
    auto sha1 = string_at(file, "hashes", "sha1");
    auto sha512 = string_at(file, "hashes", "sha512");
    // Whichever hashes the response carried are passed on, absent ones as none, for the download
    // to check.
    return download_verified(http, *url, mods / name, sha1, sha512);
}

}  // namespace

bool has_fabric_api_jar(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    // An error opening or stepping through the folder ends the scan as "not found", which leads
    // the caller to fetch Fabric API again.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = unicode_lower(path_text_lossy(it->path().filename()));
        // The name is lower-cased first, so "Fabric-API-0.100.jar" matches.
        if (name.size() >= 10 && name.starts_with("fabric-api") && name.ends_with(".jar")) return true;
    }
    return false;
}

std::optional<nlohmann::json> first_primary_file(const nlohmann::json& files) {
    if (!files.is_array()) return std::nullopt;
    for (const auto& file : files) {
        if (!file.is_object()) continue;
        auto primary = file.find("primary");
        if (primary != file.end() && primary->is_boolean() && primary->get<bool>()) return file;
    }
    return std::nullopt;
}

Status install_visuals_mod(const HttpClient& http, const DataDirs& dirs, const Instance& instance,
                           bool enabled) {
    auto endpoints = ServiceEndpoints::from_environment();
    // Environment addresses that cannot be read fall back to the default endpoints rather than
    // failing the install.
    return install_visuals_mod(http, endpoints ? *endpoints : ServiceEndpoints{}, dirs, instance, enabled);
}

Status install_visuals_mod(const HttpClient& http, const ServiceEndpoints& endpoints, const DataDirs& dirs,
                           const Instance& instance, bool enabled) {
    const fs::path mods = instance_dir(dirs, instance.folder_name) / "mods";
    // The folder is made first so the removal, the Fabric API download and the copy all have a
    // place to work in.
    if (auto made = create_own_folders(mods); !made) return made;
    std::error_code ec;

    for (std::string_view name : kCompanionFiles) {
        fs::path file = mods / name;
        // symlink_status treats a link as existing even when its target is gone, and remove
        // deletes the link itself. Errors are ignored, so a file that cannot be removed does not
        // stop the toggle.
        if (fs::exists(fs::symlink_status(file, ec))) fs::remove(file, ec);
    }
    if (!enabled) return ok_status();

    // These checks run after the removal, so a refused enable still leaves the instance with no
    // companion archive.
    auto jar = jar_for_mc_version(instance.mc_version);
    if (!jar) {
        return error(
            "Vorn Visuals supports Minecraft 1.21.11 and above (26.x). Switch this instance to 1.21.11 or "
            "26.3 "
            "to use Vorn Visuals.");
    }
    if (instance.loader != "fabric") return error("Vorn Visuals requires the Fabric mod loader.");

    if (!has_fabric_api_jar(mods)) {
        auto fetched = fetch_fabric_api(http, endpoints, mods, instance.mc_version);
        if (!fetched) return fetched;
    }

    // For the 26.x line this is ".VornVisuals-26.x.jar.tmp" in the same folder, so the rename
    // below stays within one file system.
    const fs::path tmp = mods / ("." + *jar + ".tmp");
    const fs::path target = mods / *jar;
    // The copy in progress goes again on every failure: a cut one is of no use to the next attempt.
    auto fail = [&](std::string text) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return error(std::move(text));
    };
    // bundled_jar_path also searches two levels above the executable. The embedded bytes are used
    // only when no trusted bundled copy exists.
    if (auto source = bundled_jar_path(dirs, *jar)) {
        fs::copy_file(*source, tmp, fs::copy_options::overwrite_existing, ec);
        if (ec) return fail("Failed copying " + *jar + " from bundled_mods: " + ec.message());
    } else if (*jar == kEmbeddedVisualsJarName) {
        auto written = write_bytes(tmp, embedded_visuals_jar());
        if (!written) return fail("Failed writing Vorn Visuals 26.x mod: " + written.error());
    } else {
        // Nothing was written in this attempt, so there is no temporary file to clean up.
        return error(missing_archive_text(dirs, *jar, running_executable()));
    }
    // One rename over the target: an archive the game holds open fails here instead of vanishing.
    fs::rename(tmp, target, ec);
    // held_by_running_program decides from the error code alone whether the game has the target
    // open.
    if (ec && held_by_running_program(ec.value()))
        return fail("Close Minecraft before toggling Vorn Visuals: " + ec.message());
    if (ec) {
        const std::string shown = utf8_lossy(target.native());
        // These codes come from a directory sitting at the target path.
        if (ec.value() == EISDIR || ec.value() == ENOTEMPTY || ec.value() == EEXIST)
            return fail("Could not put Vorn Visuals in place: " + shown + " is a folder; move it away and try again.");
        return fail("Could not put Vorn Visuals in place at " + shown + ": " + ec.message());
    }
    return ok_status();
}

}  // namespace vorn
