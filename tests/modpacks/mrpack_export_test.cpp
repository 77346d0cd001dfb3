// Exporting an instance as ".mrpack": the written form, the round trip through the import, and an
// output that is replaced only once the archive is whole.
#include "modpacks/mrpack_export.h"

#include <sys/stat.h>
#include <zip.h>

#include <map>
#include <optional>

#include "lib/instance_dirs.h"
#include "modpack_fixture.h"
#include "modpacks/mrpack_format.h"
#include "modpacks/mrpack_import.h"
#include "support/outside_file_fixtures.h"

namespace vorn::testing {
namespace {

struct ZipListing {
    struct Entry {
        std::string name;
        std::string data;
        std::uint16_t method = 0;
        std::uint32_t dos = 0;  // date << 16 | time, as stored
    };
    std::vector<Entry> entries;
};

ZipListing list_zip(const std::filesystem::path& path) {
    ZipListing listing;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) return listing;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, i, 0, &st);
        ZipListing::Entry e;
        e.name = st.name;
        e.method = st.comp_method;
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) e.data.append(buffer, n);
        zip_fclose(file);
        listing.entries.push_back(e);
    }
    zip_discard(archive);
    // The stored DOS dates, read from the central directory by hand (libzip converts them to local time).
    std::string bytes = read_file(path);
    std::size_t at = 0, n = 0;
    while ((at = bytes.find(std::string("PK\x01\x02", 4), at)) != std::string::npos &&
           n < listing.entries.size()) {
        auto u16 = [&](std::size_t o) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + o])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + o + 1])) << 8;
        };
        listing.entries[n++].dos = u16(14) << 16 | u16(12);
        at += 4;
    }
    return listing;
}

class MrpackExport : public ModpackTest {
  protected:
    Instance instance(const std::string& folder_name, const std::string& loader = "fabric",
                      const std::string& loader_version = "0.16.9") {
        Instance i;
        i.id = "inst-export";
        i.name = "Export Me";
        i.summary = "A summary";
        i.folder_name = folder_name;
        i.mc_version = "1.21.1";
        i.loader = loader;
        i.loader_version = loader_version;
        std::filesystem::create_directories(instance_dir(dirs_, folder_name));
        return i;
    }
    void put(const Instance& i, const std::string& path, const std::string& text) {
        write_file(instance_dir(dirs_, i.folder_name) / path, text);
    }
};

TEST_F(MrpackExport, WrittenForm) {
    auto i = instance("Exported");
    put(i, "mods/sodium.jar", "s");
    put(i, "mods/old.jar.disabled", "d");
    put(i, "config/sub/a.json", "{}");
    put(i, "resourcepacks/r.zip", "r");
    put(i, "saves/w/level.dat", "w");
    put(i, "options.txt", "o");
    put(i, "logs/latest.log", "l");
    auto folder = instance_dir(dirs_, i.folder_name);
    std::filesystem::create_directories(folder / "shaderpacks" / "empty");
    std::filesystem::create_symlink(home_.path(), folder / "mods" / "link");
    std::filesystem::create_symlink(folder / "options.txt", folder / "config" / "link.txt");
    ASSERT_EQ(::mkfifo((folder / "config" / "pipe").c_str(), 0644), 0);

    auto out = scratch("out.mrpack");
    std::filesystem::create_directories(out.parent_path());
    auto count = write_mrpack(dirs_, i, out.string());
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 4u);

    auto listing = list_zip(out);
    ASSERT_EQ(listing.entries.size(), 5u);
    EXPECT_EQ(listing.entries[0].name, "modrinth.index.json");
    EXPECT_EQ(listing.entries[0].data, R"({
  "dependencies": {
    "fabric-loader": "0.16.9",
    "minecraft": "1.21.1"
  },
  "files": [],
  "formatVersion": 1,
  "game": "minecraft",
  "name": "Export Me",
  "summary": "A summary",
  "versionId": "1.0.0"
})");
    std::vector<std::string> names;
    for (const auto& e : listing.entries) {
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
        EXPECT_EQ(e.dos, 0x00210000u) << e.name;
        names.push_back(e.name);
    }
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"modrinth.index.json", "overrides/config/sub/a.json",
                                               "overrides/mods/old.jar.disabled", "overrides/mods/sodium.jar",
                                               "overrides/resourcepacks/r.zip"}));
    struct stat info;
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(MrpackExport, LoaderKeys) {
    struct Case {
        std::string loader, version;
        json dependencies;
    };
    const std::vector<Case> cases = {
        {"vanilla", "", {{"minecraft", "1.21.1"}}},
        {"fabric", "", {{"minecraft", "1.21.1"}, {"fabric-loader", ""}}},
        {"Fabric", "1", {{"minecraft", "1.21.1"}}},
        {"quilt", "0.2", {{"minecraft", "1.21.1"}, {"quilt-loader", "0.2"}}},
        {"forge", "47", {{"minecraft", "1.21.1"}, {"forge", "47"}}},
        {"neoforge", "21", {{"minecraft", "1.21.1"}, {"neoforge", "21"}}},
    };
    for (const auto& c : cases) {
        Instance i;
        i.mc_version = "1.21.1";
        i.loader = c.loader;
        i.loader_version = c.version;
        EXPECT_EQ(mrpack_index_for(i)["dependencies"], c.dependencies) << c.loader;
    }
}

TEST_F(MrpackExport, RoundTripThroughTheImport) {
    auto i = instance("Source", "quilt", "0.26.0");
    put(i, "mods/a.jar", "a");
    put(i, "config/deep/b.toml", "b");
    put(i, "shaderpacks/s.zip", "s");
    auto out = scratch("round.mrpack");
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(write_mrpack(dirs_, i, out.string()));

    auto imported = import_mrpack(state(), out, 4096);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->instance.name, "Export Me");
    EXPECT_EQ(imported->instance.mc_version, "1.21.1");
    EXPECT_EQ(imported->instance.loader, "quilt");
    EXPECT_EQ(imported->instance.loader_version, "0.26.0");
    EXPECT_EQ(imported->instance.summary, "A summary");
    EXPECT_EQ(imported->overrides_copied, 3u);
    auto folder = instance_dir(dirs_, imported->instance.folder_name);
    EXPECT_EQ(read_file(folder / "mods/a.jar"), "a");
    EXPECT_EQ(read_file(folder / "config/deep/b.toml"), "b");
    EXPECT_EQ(read_file(folder / "shaderpacks/s.zip"), "s");
}

TEST_F(MrpackExport, TheOutputIsReplacedOnlyWhenWhole) {
    auto i = instance("Safe");
    put(i, "mods/a.jar", "a");
    auto folder = instance_dir(dirs_, i.folder_name);

    // No folder for the output: nothing is created.
    auto missing = scratch("nowhere/out.mrpack");
    auto failed = write_mrpack(dirs_, i, missing.string());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // The output cannot be replaced (a folder holding a file): it stays, and no temporary file is left.
    auto blocked = scratch("blocked.mrpack");
    write_file(blocked / "keep.txt", "keep");
    failed = write_mrpack(dirs_, i, blocked.string());
    ASSERT_FALSE(failed);
    EXPECT_EQ(read_file(blocked / "keep.txt"), "keep");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(blocked.parent_path()))
        left.push_back(e.path().filename());
    EXPECT_EQ(left, (std::vector<std::string>{"blocked.mrpack"}));

    // An output inside an exported folder, replacing an earlier export there, holds neither of them.
    auto inside = folder / "mods" / "pack.mrpack";
    write_file(inside, "earlier export");
    auto count = write_mrpack(dirs_, i, inside.string());
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 1u);
    auto listing = list_zip(inside);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[1].name, "overrides/mods/a.jar");
    std::vector<std::string> mods;
    for (const auto& e : std::filesystem::directory_iterator(folder / "mods"))
        mods.push_back(e.path().filename());
    std::sort(mods.begin(), mods.end());
    EXPECT_EQ(mods, (std::vector<std::string>{"a.jar", "pack.mrpack"}));
}

// A folder the walk cannot enter (here: for want of descriptors) is left out; the files listed after it
// still go into the archive.
TEST_F(MrpackExport, AnUnreadableFolderDoesNotEndTheWalk) {
    auto i = instance("Deep");
    for (int n = 0; n < 20; ++n) put(i, "mods/m" + std::to_string(n) + ".jar", "x");
    make_deep_folder(instance_dir(dirs_, i.folder_name) / "mods");
    auto out = scratch("deep.mrpack");
    std::filesystem::create_directories(out.parent_path());
    std::optional<Result<std::uint64_t>> count;
    {
        FewFreeDescriptors few;
        count = write_mrpack(dirs_, i, out.string());
    }
    ASSERT_TRUE(*count) << count->error();
    EXPECT_EQ(**count, 20u);
    EXPECT_EQ(list_zip(out).entries.size(), 21u);
}

// The temporary file's name is short whatever the output's, so every name the file system allows works.
TEST_F(MrpackExport, AnOutputNameNearTheFileSystemsLimit) {
    auto i = instance("Long");
    put(i, "mods/a.jar", "a");
    auto out = scratch(std::string(243, 'p') + ".mrpack");
    ASSERT_EQ(out.filename().string().size(), 250u);
    std::filesystem::create_directories(out.parent_path());
    auto count = write_mrpack(dirs_, i, out.string());
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 1u);
    EXPECT_EQ(list_zip(out).entries.size(), 2u);
}

TEST_F(MrpackExport, EmptyInstanceAndUnknownInstance) {
    auto i = instance("Empty");
    state().instances.lock()->push_back(i);
    auto out = scratch("empty.mrpack");
    std::filesystem::create_directories(out.parent_path());
    auto count = export_mrpack(state(), "inst-export", out.string());
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 0u);
    EXPECT_EQ(list_zip(out).entries.size(), 1u);

    auto missing = export_mrpack(state(), "inst-nope", scratch("x.mrpack").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Instance not found");
    EXPECT_FALSE(std::filesystem::exists(scratch("x.mrpack")));
}

// The launcher's own files are never an export's output, however the path reaches them; the player's
// places, an instance folder included, are.
TEST(MrpackExportOutput, TheLaunchersOwnFilesAreRefused) {
    namespace fs = std::filesystem;
    CoreFixture core;
    const fs::path root = core.root();
    const fs::path key_folder = core.home.config_home() / "vorn";
    write_file(key_folder / "token.key", "secret key");
    write_file(root / "instances" / "Vorn" / "mods" / "a.jar", "a");
    fs::create_directories(core.home.home());
    fs::create_directory_symlink(root, core.home.home() / "data-link");
    fs::create_symlink(root / "instances.json", core.home.home() / "store-link.mrpack");
    auto snapshot = [](const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            files[e.path().filename()] = e.is_regular_file() ? read_file(e.path()) : "";
        return files;
    };
    const auto root_before = snapshot(root);
    const auto key_before = snapshot(key_folder);
    ASSERT_TRUE(root_before.contains("instances.json"));

    for (const std::string& out : {
             (root / "instances.json").string(),
             (root / "settings.json").string(),
             (root / "new.mrpack").string(),
             (root / "game" / "pack.mrpack").string(),
             (root / "instances").string(),
             root.string() + "//servers.json",
             (root / "instances" / "Vorn" / ".." / ".." / "accounts.json").string(),
             (core.home.home() / "data-link" / "instances.json").string(),
             (core.home.home() / "store-link.mrpack").string(),
             (key_folder / "token.key").string(),
             (key_folder / "pack.mrpack").string(),
         }) {
        auto reply = core.call("export_mrpack", json{{"instanceId", "vorn-default"}, {"outputPath", out}}.dump());
        EXPECT_EQ(reply.body, "Vorn Launcher keeps its own files there; choose another place for the export.") << out;
    }
    EXPECT_EQ(snapshot(root), root_before);
    EXPECT_EQ(snapshot(key_folder), key_before);
    EXPECT_TRUE(fs::is_symlink(core.home.home() / "store-link.mrpack"));

    // An instance's folder and any place outside the data root are the player's.
    for (const fs::path& out : {root / "instances" / "Vorn" / "pack.mrpack", core.home.home() / "pack.mrpack"}) {
        auto reply = core.call("export_mrpack",
                               json{{"instanceId", "vorn-default"}, {"outputPath", out.string()}}.dump());
        EXPECT_EQ(reply.body, "1") << out;
    }
}

}  // namespace
}  // namespace vorn::testing
