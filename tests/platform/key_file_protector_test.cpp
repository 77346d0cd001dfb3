/*
 * Tests KeyFileSecretProtector, which turns a secret into a blob and back using a 32-byte key kept
 * in a file. protect creates the key file (mode 0600, parent folder 0700) when it is missing,
 * while unprotect only reads an existing one. Both refuse a key that is readable or writable by
 * others, that sits in a folder others may write, or that belongs to another user. They also
 * refuse a key that is a link or a pipe, or has the wrong size. Each test uses a fresh temporary
 * folder as the root of the key path.
 */
#include "platform/key_file_protector.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vorn {
namespace {
namespace fs = std::filesystem;

class KeyFileProtectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vorn-key-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        key_ = root_ / "config" / "vorn" / "token.key";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Masks to the permission bits, including setuid, setgid and sticky, so results compare
    // directly with 0700 and 0600.
    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    fs::path root_;
    fs::path key_;
};

TEST_F(KeyFileProtectorTest, RoundTripCreatesPrivateKeyOnce) {
    KeyFileSecretProtector p(key_);
    auto blob = p.protect("M.R3_BAY.refresh-token");
    ASSERT_TRUE(blob.ok()) << blob.error();
    // The blob must not contain the plaintext.
    EXPECT_EQ(blob->find("refresh-token"), std::string::npos);
    EXPECT_EQ(mode_of(key_.parent_path()), 0700u);
    EXPECT_EQ(mode_of(key_), 0600u);
    EXPECT_EQ(fs::file_size(key_), 32u);

    // A second protector of the same user reads the same key; nonces differ per call.
    KeyFileSecretProtector again(key_);
    auto back = again.unprotect(*blob);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, "M.R3_BAY.refresh-token");
    EXPECT_NE(*again.protect("M.R3_BAY.refresh-token"), *blob);
    // An empty secret round-trips to an empty string.
    EXPECT_EQ(*again.unprotect(*p.protect("")), "");
}

TEST_F(KeyFileProtectorTest, TamperedOrForeignBlobsAreRefused) {
    KeyFileSecretProtector p(key_);
    std::string blob = *p.protect("secret-token");
    // Flipping the low bit of any single byte must make unprotect fail; the loop covers every
    // position in the blob.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string bad = blob;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        EXPECT_FALSE(p.unprotect(bad).ok()) << "byte " << i;
    }
    EXPECT_FALSE(p.unprotect(blob.substr(0, blob.size() - 1)).ok());
    EXPECT_FALSE(p.unprotect("").ok());

    // A protector at another path makes its own key, which cannot open a blob made with the first.
    KeyFileSecretProtector other(root_ / "other" / "token.key");
    ASSERT_TRUE(other.protect("x").ok());
    EXPECT_FALSE(other.unprotect(blob).ok());
}

TEST_F(KeyFileProtectorTest, UnprotectDoesNotInventAKey) {
    KeyFileSecretProtector p(key_);
    std::string blob = *p.protect("secret-token");
    fs::remove(key_);
    // With the key gone, unprotect fails rather than creating a new key, which could not open the
    // old blob anyway.
    EXPECT_FALSE(p.unprotect(blob).ok());
    EXPECT_FALSE(fs::exists(key_));
}

TEST_F(KeyFileProtectorTest, LooseOrForeignKeyFilesAreRefused) {
    KeyFileSecretProtector p(key_);
    std::string blob = *p.protect("secret-token");

    // Each mode lets group or others read or write. Both calls fail, and unprotect's error
    // mentions other users.
    for (mode_t loose : {0640, 0604, 0660, 0602}) {
        fs::permissions(key_, static_cast<fs::perms>(loose));
        auto r = p.unprotect(blob);
        ASSERT_FALSE(r.ok()) << std::oct << loose;
        EXPECT_NE(r.error().find("other users"), std::string::npos) << r.error();
        EXPECT_FALSE(p.protect("y").ok());
    }
    fs::permissions(key_, static_cast<fs::perms>(0600));
    ASSERT_TRUE(p.unprotect(blob).ok());

    // A folder that others may write to could have its key swapped.
    fs::permissions(key_.parent_path(), static_cast<fs::perms>(0777));
    EXPECT_FALSE(p.unprotect(blob).ok());
    fs::permissions(key_.parent_path(), static_cast<fs::perms>(0700));

    if (::geteuid() == 0) {  // only root can hand a file to someone else
        // Any owner id other than root's own will do; the error must then say the file belongs to
        // another user.
        ASSERT_EQ(::chown(key_.c_str(), 65534, 65534), 0);
        auto r = p.unprotect(blob);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("another user"), std::string::npos) << r.error();
    }
}

TEST_F(KeyFileProtectorTest, SymlinkedOrDamagedKeyIsRefused) {
    fs::create_directories(key_.parent_path());
    fs::permissions(key_.parent_path(), static_cast<fs::perms>(0700));
    { std::ofstream(root_ / "elsewhere") << std::string(32, 'k'); }
    fs::permissions(root_ / "elsewhere", static_cast<fs::perms>(0600));
    fs::create_symlink(root_ / "elsewhere", key_);
    KeyFileSecretProtector p(key_);
    // The link points at a well-formed 32-byte key with mode 0600, so the refusal rests on the
    // link itself.
    EXPECT_FALSE(p.protect("x").ok());

    fs::remove(key_);
    { std::ofstream(key_) << "short"; }
    fs::permissions(key_, static_cast<fs::perms>(0600));
    // Five bytes is not the required 32.
    EXPECT_FALSE(p.protect("x").ok());
    EXPECT_EQ(fs::file_size(key_), 5u);  // a damaged key is reported, never replaced

    // A named pipe in its place is refused at once rather than waited on.
    fs::remove(key_);
    // mkfifo makes a named pipe, and opening a pipe for reading blocks until a writer appears,
    // hence the refusal up front.
    ASSERT_EQ(::mkfifo(key_.c_str(), 0600), 0);
    auto piped = p.protect("x");
    ASSERT_FALSE(piped.ok());
    EXPECT_NE(piped.error().find("is not a regular file"), std::string::npos) << piped.error();
}

TEST_F(KeyFileProtectorTest, ConcurrentCreatorsAgreeOnOneKey) {
    constexpr int kThreads = 8;
    std::vector<std::string> blobs(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { blobs[i] = *KeyFileSecretProtector(key_).protect("token"); });
    for (auto& t : threads) t.join();
    KeyFileSecretProtector p(key_);
    for (const auto& b : blobs) EXPECT_EQ(*p.unprotect(b), "token");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(key_.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);  // no leftover temporary files
}

TEST_F(KeyFileProtectorTest, DefaultPathFollowsXdgThenHome) {
    ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    ::setenv("HOME", "/home/u", 1);
    // An absolute XDG_CONFIG_HOME is the config base.
    EXPECT_EQ(*default_token_key_path(), fs::path("/x/cfg/vorn/token.key"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config.
    EXPECT_EQ(*default_token_key_path(), fs::path("/home/u/.config/vorn/token.key"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(*default_token_key_path(), fs::path("/home/u/.config/vorn/token.key"));
    ::unsetenv("HOME");
    EXPECT_FALSE(default_token_key_path().ok());
    // With no path available, the default protector is still returned, but protect fails.
    EXPECT_FALSE(make_default_secret_protector()->protect("x").ok());
}

}  // namespace
}  // namespace vorn
