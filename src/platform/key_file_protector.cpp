/*
 * Encrypts and decrypts secrets with AES-256-GCM under a per-user 32-byte key kept in a file of
 * its own. Every `protect` and `unprotect` call loads the key afresh. `open_key_dir` opens and
 * checks the folder, and `read_key` reads the file relative to that folder's descriptor. On
 * `protect`, a missing key is made by `create_key`, which writes a temporary file and links it
 * into place without replacing a key another process published. A blob is one format byte, a
 * 12-byte nonce, the ciphertext and a 16-byte tag.
 */
#include "platform/key_file_protector.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace vorn {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyLen = 32;
constexpr std::size_t kNonceLen = 12;
constexpr std::size_t kTagLen = 16;
// First byte of every blob, also bound into the tag, so that a later format can be told apart.
constexpr unsigned char kFormat = 1;

std::string os_error(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Owns one descriptor and closes it on destruction. Move assignment swaps, so the descriptor held
// before ends up in the source and is closed when the source dies.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Key bytes are wiped when they go out of scope.
struct Key {
    std::array<unsigned char, kKeyLen> bytes{};
    Key() = default;
    Key(const Key&) = delete;
    // Copies the bytes and wipes the source, so only the new object keeps the key.
    Key(Key&& o) noexcept : bytes(o.bytes) { OPENSSL_cleanse(o.bytes.data(), o.bytes.size()); }
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CipherCtx {
    // May be null when allocation fails; both cipher chains test `c.ctx` first.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Opens the key's folder. Creating it gives 0700; an existing one must be a real folder of this
// user that nobody else can write to, or another user could swap the key under us.
Result<Fd> open_key_dir(const fs::path& dir, bool create) {
    if (create) {
        std::error_code ec;
        // Parent folders get the default mode. Only the last level is made by `mkdir` with 0700,
        // and EEXIST is accepted so that an existing folder gets the same checks below.
        fs::create_directories(dir.parent_path(), ec);
        if (ec) return error("cannot create " + dir.parent_path().string() + ": " + ec.message());
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return error("cannot create " + dir.string() + ": " + os_error(errno));
    }
    // O_NOFOLLOW makes the open fail when the folder itself is a symlink. The checks below then
    // apply to the folder this descriptor holds, and later `openat` calls resolve against it.
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return error("cannot open " + dir.string() + ": " + os_error(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return error("cannot inspect " + dir.string() + ": " + os_error(errno));
    if (st.st_uid != ::geteuid()) return error(dir.string() + " belongs to another user");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return error(dir.string() + " is writable by other users");
    return fd;
}

// Reads the key; an absent file is reported as ENOENT through `missing`.
Result<Key> read_key(int dir_fd, const fs::path& path, bool& missing) {
    // `missing` is true only for ENOENT, so a key is never created over a file that exists but
    // cannot be opened.
    missing = false;
    const std::string name = path.filename().string();
    // O_NOFOLLOW refuses a symlinked key. O_NONBLOCK keeps a FIFO planted under the key's name
    // from blocking the open; such a file is then refused as not regular.
    Fd fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        missing = errno == ENOENT;
        return error("cannot open " + path.string() + ": " + os_error(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return error("cannot inspect " + path.string() + ": " + os_error(errno));
    if (!S_ISREG(st.st_mode)) return error(path.string() + " is not a regular file");
    if (st.st_uid != ::geteuid()) return error(path.string() + " belongs to another user");
    // Any group or other bit is refused, so 0600 passes and so does a stricter mode such as 0400.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return error(path.string() + " is accessible by other users (it must be mode 0600)");
    if (st.st_size != static_cast<off_t>(kKeyLen)) return error(path.string() + " is damaged (wrong size)");

    Key key;
    std::size_t got = 0;
    // Retries EINTR and short reads. A zero read means the file ended before 32 bytes.
    while (got < kKeyLen) {
        ssize_t n = ::read(fd.get(), key.bytes.data() + got, kKeyLen - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return error("cannot read " + path.string());
        got += static_cast<std::size_t>(n);
    }
    return key;
}

bool write_all(int fd, const unsigned char* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a new key and publishes it under its final name only when complete, without replacing a
// key that another process (or thread) published first. Returns the key that stands afterwards.
Result<Key> create_key(int dir_fd, const fs::path& path) {
    Key key;
    // The 8 random bytes become 16 hex digits after ".new-", giving each creator its own temporary
    // name. Byte 0xa7 gives "a7".
    std::array<unsigned char, 8> tag{};
    if (RAND_bytes(key.bytes.data(), kKeyLen) != 1 || RAND_bytes(tag.data(), tag.size()) != 1)
        return error("no random bytes for a new key");
    std::string tmp = path.filename().string() + ".new-";
    for (unsigned char b : tag) {
        static constexpr char kHex[] = "0123456789abcdef";
        tmp += kHex[b >> 4];
        tmp += kHex[b & 15];
    }

    // O_EXCL fails on a name that already exists instead of writing into another creator's file.
    Fd fd(::openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return error("cannot create a key in " + path.parent_path().string() + ": " + os_error(errno));
    // `fchmod` sets exactly 0600 whatever the umask was. `fsync` puts the bytes on disk before the
    // name is published.
    bool written = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), key.bytes.data(), kKeyLen) &&
                   ::fsync(fd.get()) == 0;
    // Saved before the close on the next line can change errno.
    int write_err = errno;
    fd = Fd();
    if (!written) {
        ::unlinkat(dir_fd, tmp.c_str(), 0);
        return error("cannot write " + path.string() + ": " + os_error(write_err));
    }

    const std::string name = path.filename().string();
    // `linkat` fails with EEXIST when the name exists, so a key published first is never replaced.
    // For any other failure, `renameat2` with RENAME_NOREPLACE tries to move the file into place
    // under the same no-replace rule.
    int rc = ::linkat(dir_fd, tmp.c_str(), dir_fd, name.c_str(), 0);
    if (rc != 0 && errno != EEXIST)
        rc = ::renameat2(dir_fd, tmp.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE);
    int link_err = rc == 0 ? 0 : errno;
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    if (link_err == EEXIST) {
        bool missing = false;
        return read_key(dir_fd, path, missing);  // another creator won the race: use its key
    }
    if (link_err != 0) return error("cannot create " + path.string() + ": " + os_error(link_err));
    ::fsync(dir_fd);
    return key;
}

Result<Key> load_key(const fs::path& path, bool create) {
    auto dir = open_key_dir(path.parent_path(), create);
    if (!dir) return error(dir.error());
    bool missing = false;
    auto key = read_key(dir->get(), path, missing);
    // Only `protect` passes `create`. For `unprotect`, a missing key stays an error, since a fresh
    // key could decrypt nothing.
    if (!key && missing && create) return create_key(dir->get(), path);
    return key;
}

// Fails every call; stands in when the user's key cannot even be located.
class UnavailableProtector final : public SecretProtector {
  public:
    explicit UnavailableProtector(std::string reason) : reason_(std::move(reason)) {}
    Result<std::string> protect(std::string_view) const override { return error(reason_); }
    Result<std::string> unprotect(std::string_view) const override { return error(reason_); }

  private:
    std::string reason_;
};

}  // namespace

KeyFileSecretProtector::KeyFileSecretProtector(fs::path key_path) : key_path_(std::move(key_path)) {}

Result<std::string> KeyFileSecretProtector::protect(std::string_view plain) const {
    auto key = load_key(key_path_, true);
    if (!key) return error(key.error());

    // Example: a 5-byte secret gives 1 + 12 + 5 + 16 = 34 bytes.
    std::string blob(1 + kNonceLen + plain.size() + kTagLen, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    out[0] = kFormat;
    unsigned char* nonce = out + 1;
    unsigned char* body = nonce + kNonceLen;
    if (RAND_bytes(nonce, kNonceLen) != 1) return error("no random bytes for a nonce");

    CipherCtx c;
    int len = 0;
    // Sets a 12-byte IV, then the key and nonce. The format byte goes in as associated data (null
    // output), then the plaintext. GCM adds no padding, so Final adds nothing, and the tag lands
    // right after the ciphertext at `body + plain.size()`.
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key->bytes.data(), nonce) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, &kFormat, 1) == 1 &&
              EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, body + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, body + plain.size()) == 1;
    if (!ok) return error("encryption failed");
    return blob;
}

Result<std::string> KeyFileSecretProtector::unprotect(std::string_view blob) const {
    // The shortest valid blob is 29 bytes. The format byte is checked before any key file is
    // touched.
    if (blob.size() < 1 + kNonceLen + kTagLen || static_cast<unsigned char>(blob[0]) != kFormat)
        return error("not a protected secret of this launcher");
    auto key = load_key(key_path_, false);
    if (!key) return error(key.error());

    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = in + 1;
    const unsigned char* body = nonce + kNonceLen;
    const std::size_t body_len = blob.size() - 1 - kNonceLen - kTagLen;
    std::array<unsigned char, kTagLen> tag{};
    // The tag is the last 16 bytes, and everything between nonce and tag is ciphertext.
    std::copy(body + body_len, body + body_len + kTagLen, tag.begin());

    std::string plain(body_len, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx c;
    int len = 0;
    // Final verifies the tag against the format byte and ciphertext, so a wrong key, a changed
    // byte or a cut blob all fail here.
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key->bytes.data(), nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, &kFormat, 1) == 1 &&
              EVP_DecryptUpdate(c.ctx, out, &len, body, static_cast<int>(body_len)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, out + len, &len) == 1;
    if (!ok) {
        // Wipes whatever plaintext was produced before the tag check failed.
        OPENSSL_cleanse(plain.data(), plain.size());
        return error("the protected secret is damaged or was protected under another key");
    }
    return plain;
}

fs::path token_key_folder(const fs::path& config_home) { return config_home / "vorn"; }

Result<fs::path> default_token_key_path() {
    auto absolute_env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        // Only values starting with '/' count; anything else reads as unset.
        return v && v[0] == '/' ? std::string(v) : std::string();
    };
    if (std::string xdg = absolute_env("XDG_CONFIG_HOME"); !xdg.empty())
        return token_key_folder(xdg) / "token.key";
    if (std::string home = absolute_env("HOME"); !home.empty())
        return token_key_folder(fs::path(home) / ".config") / "token.key";
    return error("neither XDG_CONFIG_HOME nor HOME names a folder for the token key");
}

std::unique_ptr<SecretProtector> make_default_secret_protector() {
    auto path = default_token_key_path();
    // A missing key path still yields a protector, one whose every call returns the reason.
    if (!path) return std::make_unique<UnavailableProtector>(path.error());
    return std::make_unique<KeyFileSecretProtector>(std::move(*path));
}

}  // namespace vorn
