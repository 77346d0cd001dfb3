#include "lib/stores.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "platform/write_all.h"

namespace vorn {
namespace {

std::string errno_text(int err) { return std::strerror(err); }


std::string utc_stamp(const Clock& clock) {
    std::time_t t = std::chrono::system_clock::to_time_t(clock.now());
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

constexpr std::string_view kTempInfix = ".tmp-";

// Whether `path` still names the file open as `fd`.
bool names_open_file(const std::filesystem::path& path, int fd) {
    struct stat named {}, open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

struct HeldTemp {
    std::string path;
    UniqueFd fd;
};

// "<target>.tmp-XXXXXX", created exclusively and held. A sweep that took the file between its creation and
// the hold is noticed, and another name is drawn.
Result<HeldTemp> make_held_temp(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string temp = target.string() + std::string(kTempInfix) + "XXXXXX";
        UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
        if (fd.fd < 0) return error(errno_text(errno));
        if (::flock(fd.fd, LOCK_EX) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            return error(errno_text(err));
        }
        if (names_open_file(temp, fd.fd)) return HeldTemp{std::move(temp), std::move(fd)};
    }
    return error(errno_text(ENOENT));
}

}  // namespace

Status save_json_text(const DataDirs& dirs, std::string_view file_name, std::string_view text) {
    const auto target = dirs.root / file_name;
    std::error_code ec;
    const bool created = std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return error(ec.message());
    // A data root removed while the launcher runs comes back as private as it was made.
    if (created && ::chmod(target.parent_path().c_str(), 0700) != 0) return error(errno_text(errno));

    remove_stray_store_temps(dirs, file_name);

    // A fresh temporary file of a unique name, created exclusively: whatever an earlier run or anyone
    // else left at "<name>.tmp" (a folder, a link) can neither block the save nor be written through.
    // It is held (flock) until it has been renamed into place, so that a sweep, also one of another
    // launcher process, never takes a file that is still being written.
    auto temp_file = make_held_temp(target);
    if (!temp_file) return error(temp_file.error());
    const std::string& temp = temp_file->path;
    UniqueFd& fd = temp_file->fd;
    auto discard = [&](int err) {
        ::unlink(temp.c_str());
        return error(errno_text(err));
    };
    if (::fchmod(fd.fd, 0600) != 0) return discard(errno);
    if (auto written = write_all(fd.fd, text); !written) {
        ::unlink(temp.c_str());
        return written;
    }
    if (::fsync(fd.fd) != 0) return discard(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return discard(errno);
    // Flushed above: closing has nothing left to lose, and ends the hold.
    ::close(std::exchange(fd.fd, -1));
    // Make the rename itself durable; failing to is no reason to report the save as failed.
    UniqueFd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
    return ok_status();
}

void remove_stray_store_temps(const DataDirs& dirs, std::string_view file_name) {
    const std::string prefix = std::string(file_name) + std::string(kTempInfix);
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(dirs.root, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) found.push_back(it->path());
    }
    for (const auto& path : found) {
        // Only files of ours: never through a link, never a folder someone put there.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info {};
        if (fd.fd < 0 || ::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
        if (names_open_file(path, fd.fd)) ::unlink(path.c_str());
    }
}

Status save_accounts(const DataDirs& dirs, const std::vector<Account>& accounts) {
    return save_json(dirs, kAccountsFile, accounts);
}
Status save_instances(const DataDirs& dirs, const std::vector<Instance>& instances) {
    return save_json(dirs, kInstancesFile, instances);
}
Status save_settings(const DataDirs& dirs, const LauncherSettings& settings) {
    return save_json(dirs, kSettingsFile, settings);
}
Status save_servers(const DataDirs& dirs, const std::vector<ServerEntry>& servers) {
    return save_json(dirs, kServersFile, servers);
}

Status save_visuals_state(const DataDirs& dirs, const LocalVisualsState& state) {
    return save_json(dirs, kVisualsStateFile, state);
}

Result<std::string> read_store_text(const std::filesystem::path& path) {
    // Never through a link, never blocking on a pipe or device left in a store's place.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.fd < 0) return error(errno_text(errno));
    struct stat info {};
    if (::fstat(fd.fd, &info) != 0) return error(errno_text(errno));
    if (!S_ISREG(info.st_mode)) return error(errno_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    if (static_cast<std::uint64_t>(info.st_size) > kMaxStoreBytes) return error("larger than a store can be");
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return error(errno_text(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > kMaxStoreBytes) return error("larger than a store can be");
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

StoreState set_store_aside(const std::filesystem::path& path, const Clock& clock, std::string_view reason) {
    const std::string base = path.string() + ".corrupt-" + utc_stamp(clock);
    std::string aside = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr, "Vorn: %s could not be read (%.*s); kept it as %s and started from the defaults\n",
                     path.filename().c_str(), static_cast<int>(reason.size()), reason.data(),
                     std::filesystem::path(aside).filename().c_str());
        return StoreState::set_aside;
    }
    int err = errno;
    std::fprintf(stderr, "Vorn: %s could not be read (%.*s) nor moved aside (%s); using the defaults\n",
                 path.filename().c_str(), static_cast<int>(reason.size()), reason.data(), std::strerror(err));
    return StoreState::stuck;
}

Instance default_instance(const Clock& clock) {
    Instance instance;
    instance.id = "vorn-default";
    instance.name = "Vorn";
    instance.folder_name = "Vorn";
    instance.mc_version = "1.21.11";
    instance.loader = "fabric";
    instance.loader_version = "0.20.1";
    instance.source = "custom";
    instance.source_id = "";
    instance.icon = "vorn";
    instance.summary = "Fast Fabric 1.21.11 instance with Vorn Visuals ready \u2014 add any Fabric mods freely.";
    instance.ram_mb = 4096;
    instance.jvm_preset = "velgar";
    instance.resolution = "1920x1080";
    instance.java_path = "";
    instance.account_id = "";
    instance.prepared = false;
    instance.vorn_visuals = true;
    instance.playtime_minutes = 0;
    instance.last_played = "";
    instance.created_at = now_rfc3339(clock);
    return instance;
}

std::vector<ServerEntry> default_servers() {
    auto server = [](std::string id, std::string name, std::string address, std::string description,
                     std::vector<std::string> tags) {
        ServerEntry entry;
        entry.id = std::move(id);
        entry.name = std::move(name);
        entry.address = std::move(address);
        entry.description = std::move(description);
        entry.tags = std::move(tags);
        return entry;
    };
    return {
        server("srv-hypixel", "Hypixel Network", "mc.hypixel.net", "Minigames, SkyBlock, BedWars & Duels",
               {"Minigames", "SkyBlock"}),
        server("srv-mccisland", "MCC Island", "play.mccisland.net", "Official Noxcrew tournament minigames",
               {"Minigames", "1.21+"}),
        server("srv-hoplite", "Hoplite Battle Royale", "hoplite.gg", "Competitive Minecraft Battle Royale & PvP",
               {"PvP", "1.21+"}),
    };
}

}  // namespace vorn
