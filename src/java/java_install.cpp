#include "java/java_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "base/number_text.h"
#include "java/java_probe.h"
#include "java/java_runtimes.h"
#include "java/jdk_archive.h"
#include "lib/app_state.h"
#include "lib/data_dirs.h"
#include "net/digest.h"
#include "net/http_client.h"
#include "net/http_status.h"
#include "platform/host.h"
#include "platform/own_files.h"
#include "platform/unique_fd.h"
#include "platform/work_folder.h"
#include "platform/tree_removal.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

bool supported_major(std::uint32_t major) { return major == 8 || major == 17 || major == 21 || major == 25; }

// Two installs into one folder would unpack over each other: one lock per target folder, for the
// whole process (the folder is shared by every caller, whichever state object they hold).
std::mutex& install_lock(const fs::path& target) {
    static std::mutex registry_mutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard guard(registry_mutex);
    auto& slot = locks[target.string()];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

// The first "java" within `depth` levels of `folder` that answers the probe.
std::optional<JavaRuntimeInfo> working_java_in(ProcessStarter& processes, const fs::path& folder, int depth) {
    for (const auto& java : find_java_files(folder, depth)) {
        if (auto probe = probe_java(processes, java)) {
            return java_runtime_info(java, *probe, true);
        }
    }
    return std::nullopt;
}

bool is_hex_sha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string text_or_empty(const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// The SHA-256 that Adoptium publishes for the archive the binary address gives.
Result<std::string> published_checksum(const HttpClient& client, const std::string& base, std::uint32_t major,
                                       std::chrono::seconds stall_limit) {
    std::string m = std::to_string(major);
    auto request = HttpRequest::get(base + "/v3/assets/latest/" + m + "/hotspot")
                       .with_query("architecture", std::string(host::adoptium_arch))
                       .with_query("image_type", "jdk")
                       .with_query("os", std::string(host::adoptium_os))
                       .with_query("vendor", "eclipse");
    request.stall_timeout = stall_limit;
    auto answer = client.send(request);
    if (!answer) return error("Failed downloading Java " + m + ": " + answer.error());
    if (!answer->success()) return error("Adoptium returned HTTP " + status_text(answer->status) + " for Java " + m);
    auto none = error("Adoptium gave no SHA-256 checksum for Java " + m);
    auto body = answer->json();
    if (!body || !body->is_array()) return none;
    for (const auto& release : *body) {
        if (!release.is_object()) continue;
        const auto& binary = release.value("binary", nlohmann::json());
        if (!binary.is_object()) continue;
        if (text_or_empty(binary.value("os", nlohmann::json())) != host::adoptium_os ||
            text_or_empty(binary.value("architecture", nlohmann::json())) != host::adoptium_arch ||
            text_or_empty(binary.value("image_type", nlohmann::json())) != "jdk") {
            continue;
        }
        const auto& package = binary.value("package", nlohmann::json());
        std::string checksum = package.is_object() ? text_or_empty(package.value("checksum", nlohmann::json())) : "";
        if (!is_hex_sha256(checksum)) return none;
        return checksum;
    }
    return none;
}

struct ArchiveFile {
    int fd = -1;
    std::string error;
    ~ArchiveFile() {
        if (fd >= 0) ::close(fd);
    }
    bool write(std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::write(fd, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::strerror(errno);
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
};

// Streams the archive to `file`, hashing it on the way, with progress from 5 to 85.
Status download_archive(const HttpClient& client, const std::string& url, std::uint32_t major, const fs::path& file,
                        const std::string& expected_sha256, const JavaInstallProgress& progress,
                        std::chrono::seconds stall_limit) {
    std::string m = std::to_string(major);
    ArchiveFile out;
    Hasher hasher(DigestKind::Sha256);
    int bad_status = 0;
    bool write_failed = false;
    std::uint64_t expected = 0;
    std::uint64_t received = 0;
    std::uint64_t last_reported = 5;

    auto request = HttpRequest::get(url);
    request.stall_timeout = stall_limit;
    auto outcome = client.stream(
        request,
        [&](const HttpResponseHead& head) {
            if (!head.success()) {
                bad_status = head.status;
                return false;
            }
            expected = head.content_length.value_or(0);
            out.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (out.fd < 0) {
                out.error = std::strerror(errno);
                write_failed = true;
                return false;
            }
            return true;
        },
        [&](std::string_view chunk) {
            hasher.update(chunk);
            if (!out.write(chunk)) {
                write_failed = true;
                return false;
            }
            received += chunk.size();
            if (expected != 0) {
                std::uint64_t percent = 5 + received * 80 / expected;
                if (percent >= last_reported + 2) {
                    last_reported = percent;
                    progress(static_cast<std::uint32_t>(percent), java_download_detail(major, received, expected));
                }
            }
            return true;
        });

    if (write_failed) return error(out.error);
    if (bad_status != 0) return error("Adoptium returned HTTP " + status_text(bad_status) + " for Java " + m);
    if (!outcome.ok()) {
        if (outcome.failure == HttpOutcome::Failure::Body) return error("Download interrupted: " + outcome.error);
        return error("Failed downloading Java " + m + ": " + outcome.error);
    }
    if (out.fd < 0) return error("Failed downloading Java " + m + ": no answer");
    if (::close(std::exchange(out.fd, -1)) != 0) return error(std::strerror(errno));
    if (!hex_digest_equals(hasher.hex(), expected_sha256)) return error("SHA-256 mismatch for Java " + m);
    return ok_status();
}

// Work folders of the runtimes folder (`WorkFolder`), all named ".jdk-<major>.<kind>-XXXXXX": "download"
// holds the archive while it arrives, "partial" the runtime while it is unpacked and checked, and the old
// content of a target after it was swapped out. The detection never takes them for runtimes.
Result<WorkFolder> make_work_folder(const fs::path& runtimes, std::uint32_t major, std::string_view kind) {
    return WorkFolder::create(runtimes, ".jdk-" + std::to_string(major) + "." + std::string(kind) + "-",
                              0755);
}

// Puts the complete work folder in the target's place in one step. A target that is there already (an
// empty folder, or files without a working runtime) is swapped out and removed afterwards.
Status put_in_place(const fs::path& work, const fs::path& target) {
    if (::rename(work.c_str(), target.c_str()) == 0) return ok_status();
    if (errno != ENOTEMPTY && errno != EEXIST) return error(std::strerror(errno));
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        return error(std::strerror(errno));
    }
    (void)remove_tree(work);  // now the old content; a leftover is removed by the next install
    return ok_status();
}

}  // namespace

std::string java_download_detail(std::uint32_t major, std::uint64_t bytes, std::uint64_t total) {
    return "Downloading Java " + std::to_string(major) + " (" + megabytes_text(bytes) + " / " +
           megabytes_text(total) + " MB)";
}

bool is_java_install_work_folder(std::string_view name) { return name.starts_with(".jdk-"); }

Result<JavaRuntimeInfo> install_temurin_jdk(AppState& state, std::uint32_t major, const JavaInstallProgress& report,
                                            std::chrono::seconds stall_limit) {
    std::string m = std::to_string(major);
    if (!supported_major(major)) return error("Unsupported Java major version: " + m);
    auto progress = [&](std::uint32_t percent, const std::string& detail) {
        if (report) report(percent, detail);
    };
    ProcessStarter& processes = *state.platform.processes;
    const fs::path target = state.dirs.runtimes / ("jdk-" + m);
    std::lock_guard serialised(install_lock(target));

    std::error_code ec;
    if (fs::exists(target, ec)) {
        if (auto found = working_java_in(processes, target, 4)) return *found;
    }
    // The target itself appears only whole, when the unpacked runtime is put in its place: a failed or
    // refused install leaves nothing behind but what it found.
    if (auto made = create_own_folders(state.dirs.runtimes); !made) return error(made.error());
    remove_abandoned_work_folders(state.dirs.runtimes, ".jdk-");

    progress(5, "Downloading Adoptium Temurin Java " + m + "...");
    auto client = HttpClient::create(HttpProfile::java_download());
    if (!client) return error(client.error());
    const std::string& base = state.endpoints().adoptium;
    auto checksum = published_checksum(**client, base, major, stall_limit);
    if (!checksum) return error(checksum.error());

    auto download = make_work_folder(state.dirs.runtimes, major, "download");
    if (!download) return error(download.error());
    const fs::path archive = download->path() / ("jdk-" + m + std::string(host::adoptium_archive_extension));
    std::string url = base + "/v3/binary/latest/" + m + "/ga/" + std::string(host::adoptium_os) + "/" +
                      std::string(host::adoptium_arch) + "/jdk/hotspot/normal/eclipse";
    if (auto downloaded = download_archive(**client, url, major, archive, *checksum, progress, stall_limit);
        !downloaded) {
        return error(downloaded.error());
    }

    progress(88, "Extracting Java " + m + "...");
    auto work = make_work_folder(state.dirs.runtimes, major, "partial");
    if (!work) return error(work.error());
    // Half a runtime, or one that does not run, is of no use to anyone: it goes with its work folder.
    std::optional<JavaRuntimeInfo> found;
    try {
        if (auto extracted = extract_jdk_archive(archive, work->path()); !extracted)
            return error(extracted.error());
        found = working_java_in(processes, work->path(), 5);
        if (!found)
            return error("Extracted archive did not contain bin/" + std::string(host::java_executable));
        if (auto placed = put_in_place(work->path(), target); !placed) return error(placed.error());
    } catch (const std::exception& failure) {
        return error(failure.what());
    }
    work->keep();  // it is the target now
    found->path = (target / fs::path(found->path).lexically_relative(work->path())).native();
    progress(100, "Java " + std::to_string(found->major) + " ready");
    return *found;
}

}  // namespace vorn
