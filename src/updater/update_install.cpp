/*
 * Installs what the update check offers. Each item is downloaded into a fresh work folder of
 * update_staging and verified against its SHA-256. A mod is then renamed into the bundled mods
 * folder and copied into matching instances; a launcher is staged for the self-replace script.
 * update-progress JSON events report each stage. The first failing item ends the run with its
 * error, while items installed before it stay installed and recorded.
 */
#include "updater/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/number_text.h"
#include "lib/app_state.h"
#include "lib/instance_dirs.h"
#include "lib/instance_jobs.h"
#include "lib/stores.h"
#include "lib/text_case.h"
#include "model/event_payloads.h"
#include "model/json_io.h"
#include "model/time_text.h"
#include "net/digest.h"
#include "net/http_status.h"
#include "platform/executable_path.h"
#include "platform/own_files.h"
#include "platform/work_folder.h"
#include "platform/write_all.h"
#include "updater/self_replace.h"
#include "updater/update_check.h"
#include "visuals/visuals_archives.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Download progress events go out at most once per 120 ms, except that any chunk at or past the
// expected size always reports.
constexpr auto kProgressInterval = std::chrono::milliseconds(120);
constexpr std::string_view kStagedLauncher = "Vorn.new.exe";

// Only the length and the hex alphabet are checked here; the later comparison with the computed
// digest is exact.
bool is_sha256_hex(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

bool blank(const std::string& text) {
    return trim_unicode_whitespace(text).empty();
}

// Sends update-progress events; the item count, fixed at construction, goes into every payload.
class Progress {
  public:
    Progress(EventSink& events, std::uint64_t total_items) : events_(events), total_items_(total_items) {}

    void emit(std::string stage, std::string item_name, std::uint64_t index, std::uint64_t downloaded,
              std::uint64_t total, std::uint32_t percent, std::string detail) {
        UpdateProgressPayload payload{std::move(stage), std::move(item_name), index,
                                      total_items_,     downloaded,           total,
                                      percent,          std::move(detail)};
        events_.emit("update-progress", to_compact_json(payload));
    }
    std::uint64_t total_items() const { return total_items_; }

  private:
    EventSink& events_;
    std::uint64_t total_items_;
};

// Download work folder names start with this, and the abandoned-folder clean-up matches on the
// same prefix.
constexpr std::string_view kDownloadPrefix = ".download-";

// The staging file of one download; removed again on every failure of the download itself.
class StagingFile {
  public:
    explicit StagingFile(fs::path path) : path_(std::move(path)) {}
    // Destruction only closes the descriptor; the file is deleted only by remove(), so a finished
    // download stays for the caller to rename.
    ~StagingFile() { close_fd(); }

    Status create() {
        // O_TRUNC, together with the removal of the path in download_item, keeps a leftover from
        // an earlier attempt from adding bytes.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnFileMode);
        if (fd_ < 0) return error(std::strerror(errno));
        // It becomes the installed archive: its mode must not depend on the umask.
        if (::fchmod(fd_, kOwnFileMode) != 0) return error(std::strerror(errno));
        return ok_status();
    }
    Status write(std::string_view data) { return write_all(fd_, data); }
    Status close() {
        // fd_ is cleared before the close, so a failed close is never tried again by the
        // destructor.
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) return error(std::strerror(errno));
        return ok_status();
    }
    void remove() {
        close_fd();
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    void close_fd() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    fs::path path_;
    int fd_ = -1;
};

std::optional<std::string> update_redirect_refusal(const std::string& url) {
    auto allowed = validate_update_url(url);
    if (allowed) return std::nullopt;
    return allowed.error();
}

// Downloads one item into its staging file and checks its digest; answers the digest.
Result<std::string> download_item(const HttpClient& client, const UpdateItem& item, std::uint64_t index,
                                  const fs::path& staging_dir, std::chrono::seconds stall_limit,
                                  Progress& progress) {
    const std::string& name = item.display_name;
    // A single-file item uses its url. A parted item downloads its parts in order into one file,
    // which is hashed as a whole.
    std::vector<std::string> addresses = item.parts.empty() ? std::vector<std::string>{item.url} : item.parts;
    // Every address is checked before any folder or file is created, so a bad manifest leaves
    // nothing behind.
    for (const auto& address : addresses) {
        if (blank(address)) return error("No download URL found for " + name + ".");
    }
    for (const auto& address : addresses) {
        if (auto allowed = validate_update_url(address); !allowed) return error(allowed.error());
    }
    if (!is_sha256_hex(item.sha256)) {
        return error("Update manifest is missing a valid 64-character SHA-256 checksum for " + name +
                     ". Refusing unverified download.");
    }

    if (auto made = create_own_folders(staging_dir); !made) return error(made.error());
    std::error_code ec;
    StagingFile staging(staging_dir / (item.file_name + ".tmp"));
    fs::remove(staging.path(), ec);

    progress.emit("downloading", name, index, 0, item.size_bytes, 0,
                  "Connecting to download " + name + " v" + item.new_version + "...");
    if (auto created = staging.create(); !created)
        return error("Failed creating staging file: " + created.error());

    Hasher sha256(DigestKind::Sha256);
    std::uint64_t bytes = 0;
    std::uint64_t expected = item.size_bytes;
    auto last_event = std::chrono::steady_clock::now();
    const std::uint64_t n = addresses.size();

    for (std::uint64_t k = 1; k <= n; ++k) {
        const std::string suffix = n >= 2 ? " · part " + std::to_string(k) + "/" + std::to_string(n) : "";
        // The callbacks record why they stopped the stream, so the checks after it can tell a bad
        // status or a disk error from a network failure.
        int bad_status = 0;
        std::optional<std::string> write_error;
        auto request = HttpRequest::get(addresses[k - 1]);
        request.stall_timeout = stall_limit;
        request.redirect_check = &update_redirect_refusal;
        auto outcome = client.stream(
            request,
            [&](const HttpResponseHead& head) {
                if (!head.success()) {
                    bad_status = head.status;
                    return false;
                }
                // Without a size in the manifest, a single-part download takes the response's
                // Content-Length; a parted download keeps 0 and reports progress by parts.
                if (n == 1 && expected == 0 && head.content_length) expected = *head.content_length;
                return true;
            },
            [&](std::string_view chunk) {
                if (auto written = staging.write(chunk); !written) {
                    write_error = written.error();
                    return false;
                }
                sha256.update(chunk);
                bytes += chunk.size();
                auto now = std::chrono::steady_clock::now();
                if (now - last_event >= kProgressInterval || (expected != 0 && bytes >= expected)) {
                    std::uint32_t percent;
                    std::string detail = "Downloading " + name + " · " + megabytes_text(bytes) + " MB";
                    if (expected != 0) {
                        // Percent is capped at 95, leaving room for the verifying (97), installing
                        // (99) and final (100) stages; the 128-bit product keeps bytes × 95 from
                        // overflowing. For example, 30 MB of 60 MB gives 47. With no known size,
                        // part k of n reports k × 90 / n, so part 1 of 3 shows 30.
                        percent = static_cast<std::uint32_t>(std::min<unsigned __int128>(
                            static_cast<unsigned __int128>(bytes) * 95 / expected, 95));
                        detail += " / " + megabytes_text(expected) + " MB";
                    } else {
                        percent = static_cast<std::uint32_t>(k * 90 / n);
                    }
                    progress.emit("downloading", name, index, bytes, expected, percent, detail + suffix);
                    last_event = now;
                }
                return true;
            });
        // A disk error is checked first, then a bad status, then a send failure, then any other
        // failure; each removes the partial file before returning.
        if (write_error) {
            staging.remove();
            return error("Disk write error: " + *write_error);
        }
        if (bad_status != 0) {
            staging.remove();
            return error("Download server returned HTTP " + status_text(bad_status) + " for " + name +
                         " (part " + std::to_string(k) + "/" + std::to_string(n) + ")");
        }
        if (outcome.failure == HttpOutcome::Failure::Send) {
            staging.remove();
            return error("Failed downloading " + name + " (part " + std::to_string(k) + "/" +
                         std::to_string(n) + "): " + outcome.error);
        }
        if (!outcome.ok()) {
            staging.remove();
            return error("Download interrupted for " + name + ": " + outcome.error);
        }
    }
    // A failed close counts as a disk write error and discards the file.
    if (auto closed = staging.close(); !closed) {
        staging.remove();
        return error("Disk write error: " + closed.error());
    }
    // The total shown is never below the bytes received, even when the manifest's size was too
    // small.
    progress.emit("verifying", name, index, bytes, std::max(bytes, expected), 97,
                  "Verifying SHA-256 signature for " + name + "...");
    std::string digest = sha256.hex();
    // A mismatch deletes the file; a matching digest is returned and recorded with the installed
    // mod.
    if (digest != item.sha256) {
        staging.remove();
        return error("Security check failed: SHA-256 mismatch for " + name +
                     ". Download was rejected and deleted.");
    }
    return digest;
}

// Copies a new archive into every instance that carries the mod for that line and has a mods folder.
// An instance deleted meanwhile, or being deleted, is left out as one without a mods folder is.
void sync_instances(AppState& state, const std::vector<Instance>& instances, const UpdateItem& item,
                    const fs::path& archive, std::vector<std::string>& synced) {
    for (const auto& instance : instances) {
        // An instance qualifies when it has the visuals mod enabled and its game version maps to
        // this archive's file name.
        if (!instance.vorn_visuals || jar_for_mc_version(instance.mc_version) != item.file_name) continue;
        auto held = hold_instance(state, instance.id, InstanceJob::write);
        if (!held) continue;
        // The folder comes from the held record rather than from the snapshot.
        const fs::path mods = instance_dir(state.dirs, held->record.folder_name) / "mods";
        std::error_code ec;
        if (!fs::is_directory(mods, ec)) continue;
        // The copy goes to a hidden temporary name inside the same mods folder, so the rename that
        // follows stays within one folder.
        const fs::path copy = mods / ("." + item.file_name + ".upd.tmp");
        if (!fs::copy_file(archive, copy, fs::copy_options::overwrite_existing, ec) || ec) continue;
        fs::rename(copy, mods / item.file_name,
                   ec);  // one step: the old archive stays until the new one is whole
        if (ec) {
            fs::remove(copy, ec);
            continue;
        }
        synced.push_back(instance.name);
    }
}

}  // namespace

Result<UpdateInstallResult> run_update_installation(AppState& state, const std::string& address,
                                                    std::chrono::seconds stall_limit) {
    std::vector<Instance> snapshot;
    {
        // The instance list is copied under its lock, and the lock is released before any network
        // work starts.
        auto instances = state.instances.lock();
        snapshot = clone_instance_list(*instances);
    }
    {
        auto running = state.running->lock();
        if (!running->empty()) return error("Please close Minecraft before installing Vorn updates.");
    }

    UpdateCheckResult status = fetch_update_status(state, address, stall_limit);
    // Only an unreachable feed is an error here; a reachable feed with nothing newer answers with
    // a message instead.
    if (!status.reachable) return error(status.error.value_or("Update server could not be reached."));
    UpdateInstallResult result;
    if (status.items.empty()) {
        result.message = "Vorn is already up to date.";
        return result;
    }

    auto client = update_http_client();
    if (!client) return error(client.error());
    const fs::path bundled = state.dirs.root / kBundledModsFolder;
    const fs::path staging = state.dirs.root / "update_staging";
    // The archives' folder must pass the trust rule whatever the umask, also when an older run left it open.
    if (auto made = ensure_own_folder(bundled); !made) return error(made.error());
    if (auto made = ensure_own_folder(staging); !made) return error(made.error());
    // Downloads arrive in a work folder of the staging folder, removed on every way out; one that an
    // interrupted installation left is removed here.
    remove_abandoned_work_folders(staging, kDownloadPrefix);
    // The work folder stays locked with flock for the whole run and is removed with its contents
    // when downloads is destroyed, on every return below.
    auto downloads = WorkFolder::create(staging, kDownloadPrefix);
    if (!downloads) return error(downloads.error());
    std::error_code ec;
    // The visuals record is loaded once and saved after each installed mod, so earlier mods stay
    // recorded when a later item fails.
    LocalVisualsState visuals = load_visuals_state(state.dirs);
    std::optional<fs::path> staged_launcher;

    Progress progress(state.events(), status.items.size());
    for (std::size_t i = 0; i < status.items.size(); ++i) {
        const UpdateItem& item = status.items[i];
        const std::uint64_t index = i + 1;
        auto digest = download_item(**client, item, index, downloads->path(), stall_limit, progress);
        if (!digest) return error(digest.error());
        const fs::path downloaded = downloads->path() / (item.file_name + ".tmp");
        if (item.kind == "mod") {
            progress.emit("installing", item.display_name, index, item.size_bytes, item.size_bytes, 99,
                          "Installing " + item.display_name + " v" + item.new_version + "...");
            const fs::path target = bundled / item.file_name;
            // The downloaded file is renamed over the bundled archive, which replaces the old one
            // in one step.
            fs::rename(downloaded, target, ec);
            if (ec) return error("Failed installing " + item.file_name + ": " + ec.message());
            visuals.mods[item.target] = {item.new_version, *digest, format_rfc3339(state.clock().now())};
            if (auto saved = save_visuals_state(state.dirs, visuals); !saved) return error(saved.error());
            result.updated_mods.push_back(item.display_name + " v" + item.new_version);
            sync_instances(state, snapshot, item, target, result.synced_instances);
        } else {
            // The launcher moves out of the work folder to a fixed name in update_staging, so it
            // is still there after the work folder is removed on return.
            const fs::path staged = staging / kStagedLauncher;
            fs::rename(downloaded, staged, ec);
            if (ec) return error("Failed staging launcher update: " + ec.message());
            staged_launcher = staged;
        }
    }

    const std::uint64_t n = progress.total_items();
    // With a staged launcher, the self-replace script is started and the caller is told a relaunch
    // follows, so the script can swap the executable once this process has exited.
    if (staged_launcher) {
        progress.emit("relaunching", "Vorn Launcher", n, 100, 100, 100,
                      "Applying " + current_executable_name() + " update and relaunching...");
        if (auto started = start_self_replace(*state.platform.processes, *staged_launcher); !started) {
            return error(started.error());
        }
        result.launcher_relaunching = true;
        result.message = "Vorn Launcher update verified — relaunching now!";
        return result;
    }
    progress.emit("complete", "Vorn", n, 100, 100, 100, "All updates installed and verified!");
    result.message = "Vorn Visuals updated and verified — ready to play!";
    return result;
}

}  // namespace vorn
