/*
 * Fetches and prepares the files a launch needs: version and asset-index documents, asset objects,
 * libraries with their native archives, and the client jar. load_game_document downloads a
 * verified file and parses it. install_assets turns the index into hash-named destinations and
 * downloads them on worker threads while reporting progress. install_libraries rebuilds the
 * natives folder, downloads each library that rules_allow lets through, unpacks native classifiers
 * through unpack_natives and returns the class path, which install_client then extends with the
 * jar. Every relative path taken from metadata goes through safe_join, and a path it refuses fails
 * the step.
 */
#include "minecraft/game_files.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "base/utf8.h"
#include "model/json_io.h"
#include "lib/folder_names.h"
#include "lib/safe_path.h"
#include "minecraft/game_console.h"
#include "minecraft/launch_progress.h"
#include "minecraft/library_rules.h"
#include "platform/host.h"
#include "platform/outside_file.h"
#include "platform/write_all.h"
#include "platform/tree_removal.h"

namespace vorn {
namespace fs = std::filesystem;
namespace {

// Null-safe so lookups can be chained: member(member(&doc, "downloads"), "client") is null when
// any step is missing or not an object.
const nlohmann::json* member(const nlohmann::json* value, std::string_view key) {
    if (value == nullptr || !value->is_object()) return nullptr;
    auto it = value->find(key);
    return it == value->end() ? nullptr : &*it;
}

// A member that is present but not a string counts as missing.
std::optional<std::string> string_member(const nlohmann::json* value, std::string_view key) {
    const nlohmann::json* found = member(value, key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The class path: each distinct path once, at its first place, with its real bytes (a text form with
// U+FFFD in it would name no file).
class ClassPath {
public:
    // Duplicates are found by exact native bytes, not by file identity; the first occurrence keeps
    // its place.
    void add(const fs::path& path) {
        if (seen_.insert(path.native()).second) entries_.push_back(path.native());
    }
    // Meant to be called once: `seen_` is kept, so a path added again after take is still dropped.
    std::vector<std::string> take() { return std::move(entries_); }

private:
    std::vector<std::string> entries_;
    std::set<std::string> seen_;
};


// A classifier counts only when its name starts with the host's natives prefix and contains no
// "-arm", and it has string "path" and "url". That lets the caller dereference both without
// checking.
bool usable_native_classifier(const std::string& name, const nlohmann::json& value) {
    return name.starts_with(host::natives_classifier) && name.find("-arm") == std::string::npos && value.is_object() &&
           string_member(&value, "path") && string_member(&value, "url");
}

}  // namespace

Result<nlohmann::json> read_cached_document(const fs::path& path) {
    // The read is capped at kMaxAnswerBytes; a read failure is passed on with its own message.
    auto text = read_outside_file(path, kMaxAnswerBytes);
    if (!text) return error(text.error());
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        // The message names the file in lossy UTF-8 and adds the parser's fault text.
        return error(utf8_lossy(path.native()) + " is not valid JSON: " + json_parse_fault(e.what()));
    }
}

Result<nlohmann::json> load_game_document(const HttpClient& http, const std::string& url,
                                          const fs::path& path, const std::optional<std::string>& sha1,
                                          DownloadOptions download) {
    // Forced on whatever the caller passed, since the whole document is parsed afterwards.
    download.read_whole = true;
    auto fetch = [&] { return download_verified(http, url, path, sha1, std::nullopt, download); };
    std::error_code ec;
    // Checked before the fetch, and with symlink_status, so even a dangling link counts as already
    // present.
    const bool cached = fs::exists(fs::symlink_status(path, ec));
    if (auto done = fetch(); !done) return error(done.error());
    auto document = read_cached_document(path);
    // Only a document that was present before this call and fails to parse is removed and fetched
    // again, once; a fresh download that fails to parse is returned as the error.
    if (document || !cached) return document;
    fs::remove(path, ec);
    if (auto done = fetch(); !done) return error(done.error());
    return read_cached_document(path);
}

std::string unsafe_metadata_path(std::string_view path) {
    return "Unsafe path in game metadata: " + std::string(path);
}

// The error names the relative text from the metadata, not the joined path.
Result<fs::path> metadata_path(const fs::path& base, std::string_view relative) {
    auto joined = safe_join(base, relative);
    if (!joined) return error(unsafe_metadata_path(relative));
    return *joined;
}

Result<fs::path> version_file(const fs::path& game_dir, std::string_view mc_version, std::string_view extension) {
    std::string file = std::string(mc_version) + std::string(extension);
    // Only the folder name is sanitized; the file name uses the raw version, so "1.20.1" gives
    // versions/<sanitized 1.20.1>/1.20.1.jar, and safe_join refusing it fails with the file name.
    auto joined = safe_join(game_dir / "versions", sanitize_folder_name(mc_version) + "/" + file);
    if (!joined) return error(unsafe_metadata_path(file));
    return *joined;
}

std::string asset_index_id(const nlohmann::json& version_document, std::string_view mc_version) {
    // A non-string or missing "assets" falls back to the game version.
    if (auto id = string_member(&version_document, "assets")) return *id;
    return std::string(mc_version);
}

std::vector<std::string> asset_object_hashes(const nlohmann::json& index) {
    std::vector<std::string> hashes;
    std::set<std::string> seen;
    const nlohmann::json* objects = member(&index, "objects");
    // A missing or non-object "objects" gives no hashes, and install_assets then downloads
    // nothing.
    if (objects == nullptr || !objects->is_object()) return hashes;
    // nlohmann's objects iterate in ascending byte order of their names.
    for (const auto& [name, object] : objects->items()) {
        auto hash = string_member(&object, "hash");
        // Fewer than 2 characters cannot give the two-character folder, so such hashes are
        // skipped. A hash shared by several names is kept once, at its first name.
        if (!hash || hash->size() < 2) continue;
        if (seen.insert(*hash).second) hashes.push_back(*hash);
    }
    return hashes;
}

Result<std::string> install_assets(const GameFilesContext& c, const nlohmann::json& version_document) {
    std::string index_id = asset_index_id(version_document, c.mc_version);
    const nlohmann::json* index_ref = member(&version_document, "assetIndex");
    auto index_url = string_member(index_ref, "url");
    // The URL is required; a missing "sha1" only means the download is not checked against a hash.
    if (!index_url) return error("Missing assetIndex.url");
    auto index_path = metadata_path(c.game_dir / "assets" / "indexes", index_id + ".json");
    if (!index_path) return error(index_path.error());
    auto index =
        load_game_document(c.http, *index_url, *index_path, string_member(index_ref, "sha1"), c.download);
    if (!index) return error(index.error());

    std::vector<std::string> hashes = asset_object_hashes(*index);
    fs::path objects_dir = c.game_dir / "assets" / "objects";
    std::vector<fs::path> destinations;
    destinations.reserve(hashes.size());
    // All destinations are checked before any download, so one unsafe hash fails the step before
    // any file is fetched.
    for (const auto& hash : hashes) {
        auto destination = metadata_path(objects_dir, hash.substr(0, 2) + "/" + hash);
        if (!destination) return error(destination.error());
        destinations.push_back(std::move(*destination));
    }

    // At least 1, so an empty index cannot divide by zero. Progress runs 32 to 74: with 3000
    // files, the 1500th gives 32 + 1500*42/3000 = 53.
    const auto total = static_cast<std::uint32_t>(std::max<std::size_t>(hashes.size(), 1));
    const std::string totals = " of " + std::to_string(total);
    emit_launch_progress(c.events, c.instance_id, "assets", 32, "Downloading Minecraft " + c.mc_version + " assets",
                         "0" + totals + " files");

    // `next` hands each index to exactly one worker through its atomic increment; `counter` counts
    // only successes.
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint32_t> counter{0};
    std::mutex failures_mutex;
    std::vector<std::string> failures;  // in the order the failed tasks finished
    auto worker = [&] {
        for (std::size_t i = next++; i < hashes.size(); i = next++) {
            const std::string& hash = hashes[i];
            std::string url = c.assets_base + "/" + hash.substr(0, 2) + "/" + hash;
            Status done = download_verified(c.http, url, destinations[i], hash, std::nullopt, c.download);
            if (!done) {
                std::lock_guard lock(failures_mutex);
                failures.push_back(done.error());
                // A failure does not stop the workers: every hash is still tried.
                continue;
            }
            std::uint32_t n = ++counter;
            // Reports every 40th success and the last. With any failure, `n` never reaches
            // `total`, so no final report is sent.
            if (n % 40 == 0 || n == total) {
                std::string count = std::to_string(n) + totals;
                emit_launch_progress(c.events, c.instance_id, "assets", 32 + n * 42 / total,
                                     "Downloading Minecraft " + c.mc_version + " from Mojang · " + count + " files",
                                     count + " assets verified");
                emit_game_log(c.events, c.instance_id, "info", count + " files");
            }
        }
    };
    // At least one worker and never more than there are hashes; an empty list starts no threads.
    std::size_t workers = std::min(std::max<std::size_t>(c.max_in_flight, 1), hashes.size());
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(worker);
    for (auto& thread : threads) thread.join();
    // The failure returned is the first one recorded, which follows finishing order, not index
    // order.
    if (!failures.empty()) return error(failures.front());
    return index_id;
}

Status unpack_natives(const fs::path& archive, const fs::path& natives, const ExtractionLimits& limits) {
    // The game cannot run on half its native libraries: anything this archive does not give whole ends
    // the launch, naming it, and what it wrote so far is taken away again.
    const std::string archive_name = utf8_lossy(archive.filename().native());
    auto damaged = [&](std::string_view detail) {
        return error("Damaged native library " + archive_name + ": " + std::string(detail));
    };
    int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return damaged(std::strerror(errno));
    // The guard takes the archive's size and name; it counts entries and bytes against `limits`
    // and knows each file made, so discard can take them away.
    ExtractionGuard guard(limits, archive_file_size(fd), archive_name);
    int open_error = 0;
    zip_t* zip = zip_fdopen(fd, ZIP_RDONLY, &open_error);
    if (zip == nullptr) {
        ::close(fd);  // zip_fdopen keeps the descriptor only on success
        zip_error_t failure;
        zip_error_init_with_code(&failure, open_error);
        Status outcome = damaged(zip_error_strerror(&failure));
        zip_error_fini(&failure);
        return outcome;
    }
    auto zip_text = [](zip_error_t* failure) { return std::string(zip_error_strerror(failure)); };

    Status outcome = ok_status();
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // A negative count from libzip skips both the entry check and the loop.
    if (count > 0) outcome = guard.admit_entries(static_cast<std::uint64_t>(count));
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count && outcome; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            outcome = damaged(zip_text(zip_get_error(zip)));
            break;
        }
        std::string_view name = stat.name;
        // Signature files and directory entries are not extracted.
        if (name.starts_with("META-INF/") || name.ends_with('/') || name.ends_with('\\')) continue;
        // Only the last component is kept, so entries are flattened into one folder: "a/lib.so"
        // and "b/lib.so" both write natives/lib.so, and O_TRUNC lets the later one win.
        std::string_view file_name = last_path_component(name);
        if (file_name.empty() || file_name == "." || file_name == "..") continue;
        auto destination = safe_join(natives, file_name);
        if (!destination) continue;  // a name this system cannot hold, not damage
        const std::string shown = clip_for_message(utf8_lossy(file_name));

        zip_file_t* entry = zip_fopen_index(zip, index, 0);
        if (entry == nullptr) {
            outcome = damaged(shown + ": " + zip_text(zip_get_error(zip)));
            break;
        }
        // Never through a link: the folder was made empty by us, but be sure.
        int out = ::open(destination->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out < 0) {
            outcome = error("Could not write native library " + shown + ": " + std::strerror(errno));
        } else {
            // Recorded right after creation, so a file that fails halfway is still removed on
            // discard.
            guard.made(*destination);
            std::uint64_t total = 0;
            for (;;) {
                zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
                if (got < 0) {
                    outcome = damaged(shown + ": " + zip_text(zip_file_get_error(entry)));
                    break;
                }
                if (got == 0) break;
                total += static_cast<std::uint64_t>(got);
                // Each chunk is admitted before it is written, so the chunk that passes a limit
                // never reaches the disk.
                outcome = guard.admit(static_cast<std::uint64_t>(got));
                if (!outcome) break;
                if (auto written =
                        write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
                    !written) {
                    outcome = error("Could not write native library " + shown + ": " + written.error());
                    break;
                }
            }
            // Checked only when the stat carries a size and nothing failed yet: fewer bytes than
            // stated is damage.
            if (outcome && (stat.valid & ZIP_STAT_SIZE) && total != stat.size) {
                outcome = damaged(shown + ": the entry ends early");
            }
            // A failed close is reported only when nothing else failed, so the first error is the
            // one returned.
            if (::close(out) != 0 && outcome) {
                outcome = error("Could not write native library " + shown + ": " + std::strerror(errno));
            }
        }
        // Closing checks what reading did not reach yet (the CRC of a file read to its end).
        if (int closed = zip_fclose(entry); closed != 0 && outcome) {
            zip_error_t failure;
            zip_error_init_with_code(&failure, closed);
            outcome = damaged(shown + ": " + zip_text(&failure));
            zip_error_fini(&failure);
        }
    }
    if (outcome) {
        // When zip_close fails, libzip leaves the archive open, so it is discarded to free the
        // handle.
        if (zip_close(zip) != 0) {
            outcome = damaged(zip_text(zip_get_error(zip)));
            zip_discard(zip);
        }
    } else {
        zip_discard(zip);
    }
    // Any failure, including the last close, removes every file this archive produced.
    if (!outcome) guard.discard();
    return outcome;
}

Result<std::vector<std::string>> install_libraries(const GameFilesContext& c, const nlohmann::json& version_document,
                                                   const std::optional<nlohmann::json>& loader_profile) {
    emit_launch_progress(c.events, c.instance_id, "launch", 76, "Downloading libraries & client JAR",
                         "Verifying SHA-1 checksums");

    std::vector<nlohmann::json> libraries;
    auto append = [&](const nlohmann::json* list) {
        if (list == nullptr || !list->is_array()) return;
        for (const auto& library : *list) libraries.push_back(library);
    };
    // Version libraries come first, then the loader's, and the class path keeps that order.
    append(member(&version_document, "libraries"));
    if (loader_profile) append(member(&*loader_profile, "libraries"));

    // The natives folder is rebuilt at every launch; a link there goes, never what it points to.
    fs::path natives = c.instance_dir / "natives";
    (void)remove_tree(natives);
    std::error_code made;
    fs::create_directory(natives, made);
    // Creating a folder that already exists is not an error here; any other failure ends the step.
    if (made) return error(made.message());

    fs::path libraries_dir = c.game_dir / "libraries";
    auto fetch = [&](const std::string& relative, const std::string& url,
                     const std::optional<std::string>& sha1) -> Result<fs::path> {
        auto destination = metadata_path(libraries_dir, relative);
        if (!destination) return error(destination.error());
        if (auto done = download_verified(c.http, url, *destination, sha1, std::nullopt, c.download); !done) {
            return error(done.error());
        }
        return *destination;
    };

    ClassPath class_path;
    for (const auto& library : libraries) {
        if (!rules_allow(library)) continue;
        const nlohmann::json* downloads = member(&library, "downloads");
        const nlohmann::json* artifact = member(downloads, "artifact");
        auto artifact_path = string_member(artifact, "path");
        auto artifact_url = string_member(artifact, "url");
        // A complete "artifact" entry wins; otherwise maven coordinates on the default repository
        // are used, with the library's top-level "sha1". A library with neither adds nothing to
        // the class path, but its natives are still handled.
        if (artifact != nullptr && artifact->is_object() && artifact_path && artifact_url) {
            auto path = fetch(*artifact_path, *artifact_url, string_member(artifact, "sha1"));
            if (!path) return error(path.error());
            class_path.add(*path);
        } else if (auto maven = maven_artifact(library, c.default_repository)) {
            auto path = fetch(maven->path, maven->url, string_member(&library, "sha1"));
            if (!path) return error(path.error());
            class_path.add(*path);
        }

        const nlohmann::json* classifiers = member(downloads, "classifiers");
        if (classifiers == nullptr || !classifiers->is_object()) continue;
        for (const auto& [name, classifier] : classifiers->items()) {
            if (!usable_native_classifier(name, classifier)) continue;
            // Native archives are unpacked, never put on the class path; any fetch or unpack
            // failure ends the whole install.
            auto path = fetch(*string_member(&classifier, "path"), *string_member(&classifier, "url"),
                              string_member(&classifier, "sha1"));
            if (!path) return error(path.error());
            if (auto unpacked = unpack_natives(*path, natives, c.natives_limits); !unpacked) {
                return error(unpacked.error());
            }
        }
    }
    // Duplicate paths appear once, at their first position.
    return class_path.take();
}

Status install_client(const GameFilesContext& c, const nlohmann::json& version_document,
                      std::vector<std::string>& class_path) {
    const nlohmann::json* client = member(member(&version_document, "downloads"), "client");
    auto url = string_member(client, "url");
    // Unlike a library, the client has no fallback: without its URL the launch cannot go on.
    if (!url) return error("Missing downloads.client.url");
    auto destination = version_file(c.game_dir, c.mc_version, ".jar");
    if (!destination) return error(destination.error());
    if (auto done = download_verified(c.http, *url, *destination, string_member(client, "sha1"), std::nullopt, c.download);
        !done) {
        return error(done.error());
    }
    const std::string& bytes = destination->native();
    // Compared by exact bytes; the jar goes last unless that same path is already on the class
    // path.
    if (std::find(class_path.begin(), class_path.end(), bytes) == class_path.end()) class_path.push_back(bytes);
    return ok_status();
}

}  // namespace vorn
