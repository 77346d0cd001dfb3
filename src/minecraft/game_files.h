#pragma once
// The game files of a launch: asset index and objects, libraries with their native archives, and the
// client archive, all in the shared game folder; the native libraries unpacked into the instance.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "lib/event_sink.h"
#include "lib/extraction_guard.h"
#include "net/http_client.h"
#include "net/verified_download.h"

namespace vorn {

struct GameFilesContext {
    const HttpClient& http;
    EventSink& events;
    std::string instance_id;
    std::string mc_version;
    std::filesystem::path game_dir;
    std::filesystem::path instance_dir;
    std::string assets_base;         // the asset objects service
    std::string default_repository;  // for Maven coordinates without their own "url"
    DownloadOptions download;
    std::size_t max_in_flight = 16;  // asset downloads at once
    ExtractionLimits natives_limits = kNativesExtraction;  // for each native archive
};

// A cached game document (version document, asset index) read back as JSON. Anything but a regular
// file, or a file larger than the HTTP client's answer cap (`kMaxAnswerBytes`), is refused, so
// callers treat it as a damaged copy. Text that does not parse: "{path} is not valid JSON: {fault}".
Result<nlohmann::json> read_cached_document(const std::filesystem::path& path);

// A game document kept on disk (the version document, an asset index): downloaded when missing or when
// its digest differs, held to the answer cap, and read back. A kept copy that no longer reads (damaged,
// oversized, no regular file) is fetched once more instead of failing every launch.
Result<nlohmann::json> load_game_document(const HttpClient& http, const std::string& url,
                                          const std::filesystem::path& path,
                                          const std::optional<std::string>& sha1, DownloadOptions download);

// "Unsafe path in game metadata: {path}".
std::string unsafe_metadata_path(std::string_view path);

// `relative` under `base`, or the refusal text.
Result<std::filesystem::path> metadata_path(const std::filesystem::path& base, std::string_view relative);

// versions/<folder>/<mc_version><extension>, the version's own file in the game folder.
Result<std::filesystem::path> version_file(const std::filesystem::path& game_dir, std::string_view mc_version,
                                           std::string_view extension);

// The asset index id: the document's "assets", else the game version.
std::string asset_index_id(const nlohmann::json& version_document, std::string_view mc_version);

// The distinct object hashes of an asset index in ascending order of the names, each once.
std::vector<std::string> asset_object_hashes(const nlohmann::json& index);

// Downloads the index and every object; gives the asset index id.
Result<std::string> install_assets(const GameFilesContext& context, const nlohmann::json& version_document);

// Recreates the instance's "natives" folder empty (a link there is removed, never followed), downloads
// the allowed libraries and native archives of the document and the profile, unpacks the natives, and
// gives the class path so far (the real bytes of each path). A native archive that is damaged, cannot be
// unpacked whole or unpacks past its limits ends the launch.
Result<std::vector<std::string>> install_libraries(const GameFilesContext& context,
                                                   const nlohmann::json& version_document,
                                                   const std::optional<nlohmann::json>& loader_profile);

// Downloads the client archive and adds it to the end of the class path.
Status install_client(const GameFilesContext& context, const nlohmann::json& version_document,
                      std::vector<std::string>& class_path);

// Writes every file entry of the zip at `archive` flat into `natives` (only the last name component
// counts; META-INF, folders and names this system cannot hold are skipped). An archive that is no zip,
// an entry that does not read whole (CRC, truncation, inflation errors) or a file that cannot be written
// fails, naming the archive ("Damaged native library {file}: ...", "Could not write native library
// {name}: ..."); so does one that unpacks past `limits` (the guard's text). On failure what it wrote is
// removed again.
Status unpack_natives(const std::filesystem::path& archive, const std::filesystem::path& natives,
                      const ExtractionLimits& limits = kNativesExtraction);

}  // namespace vorn
