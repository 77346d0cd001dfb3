// Importing other launchers' instance folders: the three metadata kinds, the loader lookup, and the copy
// of regular files only, with the source left as it was.
#include "modpacks/folder_import.h"
#include "modpacks/archive_import_command.h"

#include <sys/stat.h>

#include <optional>
#include <set>

#include "modpack_fixture.h"
#include "support/outside_file_fixtures.h"

namespace vorn::testing {
namespace {

class FolderImport : public ModpackTest {
  protected:
    std::filesystem::path folder(const std::string& name,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
        auto root = scratch(name);
        std::filesystem::create_directories(root);
        for (const auto& [path, text] : files) write_file(root / path, text);
        return root;
    }

    static std::set<std::string> as_set(const std::vector<std::string>& texts) {
        return {texts.begin(), texts.end()};
    }
};

TEST_F(FolderImport, MetadataKinds) {
    fake_.on("GET", "/fabric/v2/versions/loader/1.21.4",
             FakeResponse::json(R"([{"loader":{"version":"0.16.9"}}])"));
    fake_.on("GET", "/quilt/v3/versions/loader/1.20.1",
             FakeResponse::json(R"([{"loader":{"version":"0.26.0"}}])"));
    struct Case {
        std::string folder;
        std::vector<std::pair<std::string, std::string>> files;
        std::string name, mc, loader, loader_version, source, icon;
    };
    const std::vector<Case> cases = {
        {"Better MC", {{"mods/a.jar", "a"}}, "Better MC", "1.21.4", "fabric", "0.16.9", "imported", "vorn"},
        {"cf",
         {{"minecraftinstance.json",
           R"({"name":"CF Pack","gameVersion":"1.20.1","baseModLoader":{"name":"forge-47.2.0"}})"},
          {"profile.json", R"({"name":"ignored"})"}},
         "CF Pack",
         "1.20.1",
         "forge",
         "47.2.0",
         "curseforge",
         "curseforge"},
        {"cf2",
         {{"minecraftinstance.json", R"({"name":"","baseModLoader":{"name":"Forge-47.2.0"}})"}},
         "cf2",
         "1.21.4",
         "fabric",
         "0.16.9",
         "curseforge",
         "curseforge"},
        {"cf4",
         {{"minecraftinstance.json", "{\"name\":\"Caf\xe9 \xc3\"}"}},
         "Caf\uFFFD \uFFFD",
         "1.21.4",
         "fabric",
         "0.16.9",
         "curseforge",
         "curseforge"},
        {"cf3",
         {{"minecraftinstance.json", "not json"}},
         "cf3",
         "1.21.4",
         "fabric",
         "0.16.9",
         "curseforge",
         "curseforge"},
        {"mr",
         {{"profile.json", R"({"name":"MR","game_version":"1.20.1","loader":"Quilt"})"}},
         "MR",
         "1.20.1",
         "quilt",
         "0.26.0",
         "modrinth",
         "modrinth"},
        {"mr2",
         {{"profile.json", R"({"loader":"NeoForge","loader_version":"21.1.77"})"}},
         "mr2",
         "1.21.4",
         "neoforge",
         "21.1.77",
         "modrinth",
         "modrinth"},
        {"prism",
         {{"instance.cfg", "InstanceType=OneSix\nname=\nname=  My Pack  \n name=X\nName=Y\n"},
          {"mmc-pack.json",
           R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},{"uid":"net.minecraftforge","version":"47.2.0"}]})"}},
         "My Pack",
         "1.20.1",
         "forge",
         "47.2.0",
         "imported",
         "vorn"},
        {"prism2",
         {{"instance.cfg", "name=P2"}, {"mmc-pack.json", R"({"components":[{"uid":"net.minecraft"}]})"}},
         "P2",
         "",
         "fabric",
         "",
         "imported",
         "vorn"},
        // Metadata written in a local code page keeps its name, with U+FFFD for the bytes that are not UTF-8.
        {"prism3",
         {{"instance.cfg", "name=Caf\xe9"},
          {"mmc-pack.json",
           R"({"components":[{"uid":"net.minecraft","version":"1.19.2"},{"uid":"org.quiltmc.quilt-loader","version":"0.20.0"}]})"}},
         "Caf\uFFFD",
         "1.19.2",
         "quilt",
         "0.20.0",
         "imported",
         "vorn"},
        // A path ending in ".." has no last component to name the instance after.
        {"plain/..", {}, "Imported Instance", "1.21.4", "fabric", "0.16.9", "imported", "vorn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto result = import_instance_folder(state(), folder(c.folder, c.files).string());
        ASSERT_TRUE(result) << result.error();
        const auto& i = result->instance;
        EXPECT_EQ(i.name, c.name);
        EXPECT_EQ(i.mc_version, c.mc);
        EXPECT_EQ(i.loader, c.loader);
        EXPECT_EQ(i.loader_version, c.loader_version);
        EXPECT_EQ(i.source, c.source);
        EXPECT_EQ(i.icon, c.icon);
        EXPECT_EQ(progress().back()["source"], c.source);
    }
    EXPECT_EQ(state().instances.lock()->size(), cases.size());
}

TEST_F(FolderImport, CopiesRegularFilesOnlyAndLeavesTheSourceAlone) {
    auto outside = home_.path() / "outside.jar";
    write_file(outside, "outside");
    auto source = folder("Prism Pack", {{"instance.cfg", "name=Prism Pack"},
                                        {"minecraft/mods/a.jar", "a"},
                                        {"minecraft/mods/sub/b.jar", "b"},
                                        {".minecraft/mods/real.jar", "real"},
                                        {".minecraft/saves/World/level.dat", "w"},
                                        {".minecraft/options.txt", "opts"},
                                        {".minecraft/logs/latest.log", "log"},
                                        {".minecraft/servers.dat", "s"}});
    auto game = source / ".minecraft";
    std::filesystem::create_symlink(outside, game / "mods" / "link.jar");
    std::filesystem::create_directory_symlink(home_.path(), game / "mods" / "linkdir");
    ASSERT_EQ(::mkfifo((game / "mods" / "pipe.jar").c_str(), 0644), 0);
    state().settings.lock()->default_ram_mb = 3072;

    auto before = std::filesystem::last_write_time(game / "mods");
    auto result = import_instance_folder(state(), source.string());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->files_downloaded, 3u);
    EXPECT_EQ(result->overrides_copied, 0u);
    EXPECT_EQ(as_set(result->warnings),
              (std::set<std::string>{
                  "Skipped .minecraft/mods/link.jar: links are not copied",
                  "Skipped .minecraft/mods/linkdir: links are not copied",
                  "Skipped .minecraft/mods/pipe.jar: pipes, devices and sockets are not copied",
              }));
    EXPECT_EQ(result->instance.ram_mb, 4096u);
    EXPECT_EQ(result->instance.summary, "Imported instance folder (3 files copied)");

    auto target = dirs_.instances / "Prism Pack";
    std::vector<std::string> copied;
    for (const auto& e : std::filesystem::recursive_directory_iterator(target)) {
        EXPECT_FALSE(e.is_symlink()) << e.path();
        if (e.is_regular_file()) copied.push_back(e.path().lexically_relative(target).string());
    }
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"mods/real.jar", "options.txt", "saves/World/level.dat"}));
    EXPECT_EQ(std::filesystem::last_write_time(game / "mods"), before);
    EXPECT_TRUE(std::filesystem::is_fifo(game / "mods" / "pipe.jar"));
    EXPECT_EQ(read_file(outside), "outside");

    EXPECT_EQ(stages(), (std::vector<std::string>{"Inspecting 10", "Copying 20", "Copying 76", "Done 100"}));
    auto events = progress();
    EXPECT_EQ(events[0]["detail"], "Detecting launcher metadata...");
    EXPECT_EQ(events[1]["detail"], "Copying mods/...");
    EXPECT_EQ(events[3]["detail"], "Prism Pack ready (3 files)");
    EXPECT_EQ(events[0]["jobId"].get<std::string>().size(), 36u);
    EXPECT_EQ(fake_.requests().size(), 1u);  // the Fabric lookup
}

// A metadata file that is a pipe or a link to an endless device reads as an unreadable one: the branch's
// defaults stand, and the import answers at once.
TEST_F(FolderImport, SpecialMetadataFilesReadAsUnreadable) {
    struct Case {
        std::string folder;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> fifos, zero_links;
        std::string name, mc, loader, source;
    };
    const std::vector<Case> cases = {
        {"cf", {}, {"minecraftinstance.json"}, {}, "cf", "1.21.4", "fabric", "curseforge"},
        {"mr", {}, {}, {"profile.json"}, "mr", "1.21.4", "fabric", "modrinth"},
        {"prism", {}, {"instance.cfg", "mmc-pack.json"}, {}, "prism", "1.21.4", "fabric", "imported"},
        {"prism2", {{"instance.cfg", "name=P2"}}, {}, {"mmc-pack.json"}, "P2", "1.21.4", "fabric", "imported"},
        {"prism3",
         {{"mmc-pack.json", R"({"components":[{"uid":"net.minecraftforge","version":"47.2.0"}]})"}},
         {},
         {"instance.cfg"},
         "prism3",
         "1.21.4",
         "forge",
         "imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto root = folder(c.folder, c.files);
        std::vector<std::filesystem::path> fifos;
        for (const auto& name : c.fifos) {
            make_fifo(root / name);
            fifos.push_back(root / name);
        }
        for (const auto& name : c.zero_links) link_to_zero_device(root / name);
        std::optional<Result<ImportResult>> result;
        ASSERT_TRUE(answers_within([&] { result = import_instance_folder(state(), root.string()); }, fifos));
        ASSERT_TRUE(*result) << result->error();
        const auto& i = (*result)->instance;
        EXPECT_EQ(i.name, c.name);
        EXPECT_EQ(i.mc_version, c.mc);
        EXPECT_EQ(i.loader, c.loader);
        EXPECT_EQ(i.source, c.source);
    }
}

// A deep folder is copied whole however few descriptors are left, the file at its bottom included.
TEST_F(FolderImport, ADeepFolderIsCopiedWholeWithFewDescriptors) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 20; ++i) files.push_back({"mods/m" + std::to_string(i) + ".jar", "x"});
    files.push_back({"mmc-pack.json", R"({"components":[{"uid":"net.minecraftforge","version":"47.2.0"}]})"});
    files.push_back({"instance.cfg", "name=Deep"});
    auto source = folder("Deep", files);
    write_file(make_deep_folder(source / "mods") / "bottom.jar", "x");
    std::optional<Result<ImportResult>> result;
    {
        // One for the walk, one each for the file read and the file written, one for the held work folder.
        FewFreeDescriptors few(4);
        result = import_instance_folder(state(), source.string());
    }
    ASSERT_TRUE(*result) << result->error();
    EXPECT_EQ((*result)->files_downloaded, 21u);
}

// A content folder (or a metadata file) that is a link is followed only when it leads inside the chosen
// folder: one to the system's own files or to another folder is not entered, and nothing of it is copied.
TEST_F(FolderImport, LinksLeadingOutOfTheFolderAreNotEntered) {
    write_file(home_.path() / "elsewhere" / "secret.txt", "not ours");
    write_file(home_.path() / "elsewhere" / "instance.cfg", "name=Elsewhere");
    auto source = folder("Linked", {{"mods/a.jar", "a"}, {"kept/k.zip", "k"}});
    std::filesystem::create_directory_symlink("/proc/self", source / "config");
    std::filesystem::create_directory_symlink(home_.path() / "elsewhere", source / "saves");
    std::filesystem::create_directory_symlink(source / "kept", source / "resourcepacks");
    std::filesystem::create_symlink(home_.path() / "elsewhere" / "instance.cfg", source / "instance.cfg");

    auto result = import_instance_folder(state(), source.string());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->instance.name, "Linked");
    EXPECT_EQ(regular_files_below(dirs_.instances / result->instance.folder_name),
              (std::set<std::string>{"mods/a.jar", "resourcepacks/k.zip"}));
    EXPECT_EQ(result->files_downloaded, 2u);
    EXPECT_EQ(result->warnings,
              (std::vector<std::string>{"Skipped config: it leads outside the imported folder",
                                        "Skipped saves: it leads outside the imported folder"}));
}

// Everything that cannot be copied is named in the warnings with why, so the player keeps the original,
// and everything else is still copied: a tree nested deeper than any walk goes, a pipe, links (inside the
// folder or leading out of it), a content folder that is a file, and an "options.txt" that is a link.
TEST_F(FolderImport, WarningsNameWhatWasLeftOut) {
    write_file(home_.path() / "elsewhere" / "shared.jar", "not ours");
    auto source = folder("Mixed", {{"instance.cfg", "name=Mixed"},
                                   {"mmc-pack.json", R"({"components":[{"uid":"net.minecraftforge"}]})"},
                                   {"mods/a.jar", "a"},
                                   {"config/top.toml", "t"},
                                   {"resourcepacks", "a file, not a folder"},
                                   {"saves/World/level.dat", "w"}});
    make_fifo(source / "mods" / "pipe.jar");
    std::filesystem::create_symlink(home_.path() / "elsewhere" / "shared.jar",
                                    source / "mods" / "shared.jar");
    std::filesystem::create_directory_symlink(home_.path() / "elsewhere", source / "shaderpacks");
    std::filesystem::create_symlink(source / "mods" / "a.jar", source / "options.txt");
    // 300 folders deep: what lies above the walk's ceiling is copied, the rest named.
    auto deep = source / "config";
    std::string mid;
    for (int level = 1; level <= 300; ++level) {
        deep /= "t";
        if (level == 200) {
            write_file(deep / "mid.toml", "m");
            mid = (deep / "mid.toml").lexically_relative(source).generic_string();
        }
    }
    write_file(deep / "bottom.toml", "b");

    auto result = import_instance_folder(state(), source.string());
    ASSERT_TRUE(result) << result.error();
    const auto target = dirs_.instances / result->instance.folder_name;
    EXPECT_EQ(regular_files_below(target),
              (std::set<std::string>{"mods/a.jar", "config/top.toml", mid, "saves/World/level.dat"}));
    EXPECT_EQ(result->files_downloaded, 4u);
    EXPECT_EQ(result->instance.summary, "Imported instance folder (4 files copied)");

    auto warnings = result->warnings;
    ASSERT_EQ(warnings.size(), 6u) << ::testing::PrintToString(warnings);
    // In the order of the content folders; within one, in the order the folder lists them.
    const std::set<std::string> mods(warnings.begin(), warnings.begin() + 2);
    EXPECT_EQ(mods, (std::set<std::string>{"Skipped mods/pipe.jar: pipes, devices and sockets are not copied",
                                           "Skipped mods/shared.jar: links are not copied"}));
    EXPECT_TRUE(warnings[2].starts_with("Skipped config/t/t/t/")) << warnings[2];
    EXPECT_TRUE(warnings[2].ends_with("...: folders nested more than 256 deep")) << warnings[2];
    EXPECT_EQ(warnings[3], "Skipped resourcepacks: it is not a folder");
    EXPECT_EQ(warnings[4], "Skipped shaderpacks: it leads outside the imported folder");
    EXPECT_EQ(warnings[5], "Skipped options.txt: links are not copied");
    EXPECT_TRUE(std::filesystem::is_fifo(source / "mods" / "pipe.jar"));
    EXPECT_EQ(read_file(deep / "bottom.toml"), "b");
}

// A file whose path fits in the chosen folder but not in the (longer) new instance folder cannot be placed
// there: it is named with the system's reason.
TEST_F(FolderImport, AFileThatCannotBePlacedIsNamed) {
    auto source = folder("Long", {{"mods/a.jar", "a"},
                                  {"instance.cfg", "name=Long"},
                                  {"mmc-pack.json", R"({"components":[{"uid":"net.neoforged"}]})"}});
    // The new folder (whatever its name) in the instances folder stands for the chosen folder.
    const std::size_t source_prefix = source.native().size() + 1;
    const std::size_t target_prefix = dirs_.instances.native().size() + 1 + 1 + 1;
    ASSERT_GT(target_prefix, source_prefix + 6) << dirs_.instances << " " << source;
    const std::size_t fits = 4090 - source_prefix;  // PATH_MAX is 4096 with its NUL
    std::string relative = "mods";
    // Folders of 200 letters, then a file name of 50 to 250 (a name holds at most 255 bytes).
    while (relative.size() + 201 < fits - 50) relative += "/" + std::string(200, 'x');
    relative += "/" + std::string(fits - relative.size() - 1, 'f');
    ASSERT_EQ(source_prefix + relative.size(), 4090u);
    write_file(source / relative, "far");

    auto result = import_instance_folder(state(), source.string());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(regular_files_below(dirs_.instances / result->instance.folder_name),
              std::set<std::string>{"mods/a.jar"});
    ASSERT_EQ(result->warnings.size(), 1u);
    EXPECT_TRUE(result->warnings[0].starts_with("Skipped mods/xxxxxxxx")) << result->warnings[0];
    EXPECT_TRUE(result->warnings[0].ends_with("...: File name too long")) << result->warnings[0];
}

// A huge tree of what cannot be copied names the first few and counts the rest.
TEST_F(FolderImport, ManyLeftOutAreCountedNotListed) {
    auto source = folder("Pipes", {{"mods/a.jar", "a"},
                                   {"mmc-pack.json", R"({"components":[{"uid":"net.neoforged"}]})"},
                                   {"instance.cfg", "name=Pipes"}});
    for (int i = 0; i < 25; ++i) make_fifo(source / "mods" / ("p" + std::to_string(i) + ".jar"));
    auto result = import_instance_folder(state(), source.string());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->files_downloaded, 1u);
    ASSERT_EQ(result->warnings.size(), 21u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(result->warnings[i].starts_with("Skipped mods/p")) << result->warnings[i];
        EXPECT_TRUE(result->warnings[i].ends_with(".jar: pipes, devices and sockets are not copied"));
    }
    EXPECT_EQ(result->warnings.back(), "... and 5 more");
}

// The copy is made in a work folder named as such and placed whole; what an interrupted import left
// there goes with the next import.
TEST_F(FolderImport, TheCopyIsPlacedWholeAndAnInterruptedOnesWorkGoesWithTheNext) {
    write_file(dirs_.instances / ".import~partial-Ab12Cd" / "mods" / "half.jar", "half");
    auto source = folder("Placed", {{"mods/a.jar", "a"}, {"instance.cfg", "name=Placed"}});
    auto result = import_instance_folder(state(), source.string());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(instance_folders(), std::vector<std::filesystem::path>{dirs_.instances / "Placed"});
    EXPECT_EQ(regular_files_below(dirs_.instances), (std::set<std::string>{"Placed/mods/a.jar"}));
}

TEST_F(FolderImport, NotAFolder) {
    auto file = scratch("file.txt");
    write_file(file, "x");
    for (const auto& path : {file, scratch("missing")}) {
        auto result = import_instance_folder(state(), path.string());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Selected path is not a folder.");
    }
    EXPECT_TRUE(progress().empty());
    EXPECT_TRUE(instance_folders().empty());
}

// The paths of both import commands are checked whole before anything is looked at: a NUL would
// import what lies before it ("Hos" instead of "Hos\0/whatever"), a relative path whatever lies in the
// launcher's working folder.
TEST_F(FolderImport, ImportPathsAreCheckedWhole) {
    using namespace std::string_literals;
    const auto hos = folder("Hos", {{"mods/a.jar", "a"}});
    const std::string at = hos.parent_path().string();
    write_raw_zip(scratch("pack.mrpack"), {{"modrinth.index.json", R"({"name":"Pack"})"}});
    struct Case {
        bool archive;
        std::string path, error;
    };
    const std::vector<Case> cases = {
        {false, at + "/Hos\0/whatever"s,
         "The path of the folder to import holds a NUL character, which no file name can hold: " + at + "/Hos\\0/whatever"},
        {false, "Hos", "The path of the folder to import must be a full path starting with \"/\": Hos"},
        {false, "adir/", "The path of the folder to import must be a full path starting with \"/\": adir/"},
        {false, "", "No folder to import was chosen."},
        {true, at + "/pack.mrpack\0.zip"s,
         "The path of the modpack archive holds a NUL character, which no file name can hold: " + at + "/pack.mrpack\\0.zip"},
        {true, "pack.mrpack", "The path of the modpack archive must be a full path starting with \"/\": pack.mrpack"},
        {true, "", "No modpack archive was chosen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = c.archive ? import_modpack_archive(state(), c.path) : import_instance_folder(state(), c.path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_TRUE(progress().empty());
    EXPECT_TRUE(instance_folders().empty());
    EXPECT_TRUE(state().instances.lock()->empty());
    EXPECT_FALSE(std::filesystem::exists(dirs_.root / "instances.json"));
}

}  // namespace
}  // namespace vorn::testing
