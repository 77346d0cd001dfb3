/*
 * Fetches a file over HTTP into a part file beside its destination, hashing the body as it
 * streams, and moves it into place only when the expected digests match. download_verified keeps a
 * destination that already passes the check. Otherwise it waits its turn on the part file through
 * the process-wide PartFileTurns table, checks again, creates the parent folders and runs
 * attempt_once up to three times. Each Attempt reports success, or a file-system failure that ends
 * the retries at once; HTTP, network, read and digest failures are retried after a growing pause.
 */
#include "net/verified_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "net/digest.h"
#include "net/http_status.h"
#include "platform/own_files.h"

namespace vorn {

namespace {

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool file_matches(DigestKind kind, const std::filesystem::path& path, const std::string& expected) {
    // Errors from exists() read as "absent", so an unreadable path fails the check rather than
    // throwing.
    if (expected.empty()) return path_exists(path);
    // A file that cannot be hashed yields no digest, which counts as a mismatch.
    auto actual = file_digest_hex(kind, path);
    return actual && hex_digest_equals(*actual, expected);
}

// The part file, written as the body streams in.
class PartFile {
  public:
    explicit PartFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~PartFile() { close_fd(); }

    bool open() {
        // O_TRUNC makes a leftover part file from an earlier attempt start again from empty
        // instead of keeping stale bytes.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) error_ = std::strerror(errno);
        // Sticky once any open succeeds. If open failed because something else sits at the path,
        // created_ stays false and discard leaves that entry alone.
        created_ = created_ || fd_ >= 0;
        return fd_ >= 0;
    }
    bool write(std::string_view data) {
        // write() may accept fewer bytes than asked, so the loop drops what was written and
        // retries the rest. EINTR is retried rather than treated as an error.
        while (!data.empty()) {
            ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error_ = std::strerror(errno);
                return false;
            }
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    bool finish() {
        int fd = fd_;
        // Cleared before closing so the destructor never closes the descriptor a second time, even
        // when close reports an error.
        fd_ = -1;
        if (::close(fd) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        return true;
    }
    // Removes what this attempt wrote; never something that was in the way.
    void discard() {
        close_fd();
        std::error_code ec;
        if (created_) std::filesystem::remove(path_, ec);
    }
    bool is_open() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

  private:
    void close_fd() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::filesystem::path path_;
    int fd_ = -1;
    bool created_ = false;
    std::string error_;
};

struct Attempt {
    bool done = false;   // success
    bool fatal = false;  // file-system failure: stop at once
    std::string message;
};

Attempt attempt_once(const HttpClient& client, const std::string& url,
                     const std::filesystem::path& destination, const std::filesystem::path& part_path,
                     const std::string* sha1, const std::string* sha512, const DownloadOptions& options) {
    // Only the digests the caller wants are computed, on the bytes as they stream rather than by
    // rereading the file.
    std::optional<Hasher> h1, h512;
    if (sha1 != nullptr) h1.emplace(DigestKind::Sha1);
    if (sha512 != nullptr) h512.emplace(DigestKind::Sha512);
    PartFile part(part_path);
    int bad_status = 0;
    bool write_failed = false;

    auto request = HttpRequest::get(url);
    request.timeout = std::chrono::milliseconds(0);  // no total limit: a slow but moving download is fine
    request.stall_timeout = options.stall_timeout;
    request.capped = options.read_whole;

    // The head callback stops on a non-success status before any part file is opened, so a bad
    // status leaves nothing behind. The body callback hashes and writes each chunk and stops the
    // stream on the first write failure.
    auto outcome = client.stream(
        request,
        [&](const HttpResponseHead& head) {
            if (!head.success()) {
                bad_status = head.status;
                return false;
            }
            if (!part.open()) {
                write_failed = true;
                return false;
            }
            return true;
        },
        [&](std::string_view chunk) {
            if (h1) h1->update(chunk);
            if (h512) h512->update(chunk);
            if (!part.write(chunk)) {
                write_failed = true;
                return false;
            }
            return true;
        });

    // Checked before the outcome, so a file-system failure is fatal whatever the stream itself
    // reports.
    if (write_failed) {
        part.discard();
        return {false, true, part.error()};
    }
    // Nothing was opened for a bad status, so there is nothing to discard.
    if (bad_status != 0) return {false, false, "HTTP " + status_text(bad_status) + " for " + clip_for_message(url)};
    if (!outcome.ok()) {
        part.discard();
        if (outcome.failure == HttpOutcome::Failure::Body)
            return {false, false, "Read error for " + clip_for_message(url) + ": " + outcome.error};
        return {false, false, "Network error for " + clip_for_message(url) + ": " + outcome.error};
    }
    // Opened here when the callbacks never opened it, so the rename below always has a file to
    // move.
    if (!part.is_open() && !part.open()) return {false, true, part.error()};
    if (!part.finish()) {
        part.discard();
        return {false, true, part.error()};
    }
    if (h1 && !hex_digest_equals(h1->hex(), *sha1)) {
        part.discard();
        return {false, false, "SHA-1 mismatch for " + clip_for_message(url)};
    }
    if (h512 && !hex_digest_equals(h512->hex(), *sha512)) {
        part.discard();
        return {false, false, "SHA-512 mismatch for " + clip_for_message(url)};
    }

    std::error_code ec;
    // rename() replaces a file in one step; only a folder in the way has to go first.
    if (std::filesystem::is_directory(destination, ec)) std::filesystem::remove(destination, ec);
    // A failed rename is a file-system failure and ends the retries.
    std::filesystem::rename(part_path, destination, ec);
    if (ec) return {false, true, ec.message()};
    return {true, false, {}};
}

// Calls whose part files coincide ("x.json" and "x.jar" both use "x.part"; one target named twice)
// take turns: two writers of one part file would move a mixed file into place. The table is
// process-wide because the file system is: it holds only the part files being written right now.
class PartFileTurns {
public:
    // Holding a Turn keeps its key busy. Its destructor releases the key, and copying is deleted
    // so the key is released exactly once.
    class Turn {
    public:
        Turn(PartFileTurns& owner, std::string key) : owner_(owner), key_(std::move(key)) {}
        ~Turn() { owner_.release(key_); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        PartFileTurns& owner_;
        std::string key_;
    };

    static PartFileTurns& instance() {
        static PartFileTurns turns;
        return turns;
    }

    std::unique_ptr<Turn> wait_for(const std::filesystem::path& part_path) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(part_path, ec);
        // Absolute and lexically normal, so "a/x.part" and "./a/../a/x.part" wait on one key. When
        // absolute() fails, the path as given is used.
        std::string key = (ec ? part_path : absolute).lexically_normal().string();
        std::unique_lock lock(mutex_);
        // The predicate is rechecked after every wake-up, so a waiter proceeds only once no other
        // turn holds its key.
        released_.wait(lock, [&] { return !busy_.contains(key); });
        busy_.insert(key);
        return std::make_unique<Turn>(*this, std::move(key));
    }

private:
    void release(const std::string& key) {
        {
            std::lock_guard lock(mutex_);
            busy_.erase(key);
        }
        // notify_all, because waiters for different keys share one condition variable; each
        // rechecks its own key.
        released_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

bool destination_is_good(const std::filesystem::path& destination, const std::optional<std::string>& sha1,
                         const std::optional<std::string>& sha512) {
    // An empty digest string only asks that the destination exists (see file_matches).
    return path_exists(destination) && (!sha1 || file_matches_sha1(destination, *sha1)) &&
           (!sha512 || file_matches_sha512(destination, *sha512));
}

}  // namespace

std::filesystem::path part_file_path(const std::filesystem::path& destination) {
    std::filesystem::path part = destination;
    part.replace_extension("part");
    return part;
}

bool file_matches_sha1(const std::filesystem::path& path, const std::string& expected) {
    return file_matches(DigestKind::Sha1, path, expected);
}

bool file_matches_sha512(const std::filesystem::path& path, const std::string& expected) {
    return file_matches(DigestKind::Sha512, path, expected);
}

Status download_verified(const HttpClient& client, const std::string& url,
                         const std::filesystem::path& destination, const std::optional<std::string>& sha1,
                         const std::optional<std::string>& sha512, const DownloadOptions& options) {
    // Checked first without taking a turn, so an already good file costs no waiting.
    if (destination_is_good(destination, sha1, sha512)) return ok_status();
    auto part_path = part_file_path(destination);
    // The turn lasts until return, covering every attempt and the final rename.
    auto turn = PartFileTurns::instance().wait_for(part_path);
    // Whoever went before may have brought this very file.
    if (destination_is_good(destination, sha1, sha512)) return ok_status();

    std::error_code ec;
    if (destination.has_parent_path()) {
        if (auto made = create_own_folders(destination.parent_path()); !made) return made;
    }

    // Empty digests become null so attempt_once neither hashes nor compares them.
    const std::string* want1 = sha1 && !sha1->empty() ? &*sha1 : nullptr;
    const std::string* want512 = sha512 && !sha512->empty() ? &*sha512 : nullptr;
    std::string last_error;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            // No pause before the first attempt, 350 ms before the second, 700 ms before the
            // third.
            auto wait = std::chrono::milliseconds(350 * attempt);
            if (options.sleep) {
                options.sleep(wait);
            } else {
                std::this_thread::sleep_for(wait);
            }
        }
        auto result = attempt_once(client, url, destination, part_path, want1, want512, options);
        if (result.done) return ok_status();
        if (result.fatal) return error(result.message);
        // Only the last retryable message is kept and returned when all three attempts fail.
        last_error = std::move(result.message);
    }
    return error(last_error);
}

}  // namespace vorn
