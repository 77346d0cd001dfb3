#pragma once
// The Linux secret protector: AES-256-GCM under a random 32-byte key that belongs to the user and
// lives outside the data folder.
#include <filesystem>
#include <memory>

#include "platform/secret_protector.h"

namespace vorn {

class KeyFileSecretProtector final : public SecretProtector {
  public:
    // `key_path` is the key file; its folder is created (0700) when missing, and the key file is
    // created (0600) on the first `protect`.
    explicit KeyFileSecretProtector(std::filesystem::path key_path);

    Result<std::string> protect(std::string_view plain) const override;
    Result<std::string> unprotect(std::string_view blob) const override;

    const std::filesystem::path& key_path() const { return key_path_; }

  private:
    std::filesystem::path key_path_;
};

// The launcher's own folder under a configuration folder, which holds the token key ("vorn").
std::filesystem::path token_key_folder(const std::filesystem::path& config_home);

// $XDG_CONFIG_HOME/vorn/token.key, else $HOME/.config/vorn/token.key; an error when neither is set
// to an absolute path.
Result<std::filesystem::path> default_token_key_path();

// The protector of the running user, keyed by `default_token_key_path`. When no key path can be
// found, every call fails (there is no unprotected fallback).
std::unique_ptr<SecretProtector> make_default_secret_protector();

}  // namespace vorn
