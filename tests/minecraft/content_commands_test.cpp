// Content files and worlds end to end through the harness.
#include <chrono>
#include <set>

#include "minecraft/instance_harness.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;
using testing::write_file;

// Each test starts from one stored instance record, "inst-c", whose folder is "Content". `mods()`
// is the folder the "mod" kind reads and writes. `outside()` sits in the temporary home but
// outside the instance, so link targets and copy sources there show whether a command reached
// beyond the instance.
class ContentCommands : public testing::InstanceHarness {
protected:
    void SetUp() override { store_instances(json::array({record("inst-c", "Content", "Content")})); }
    fs::path mods() const { return instances_dir() / "Content" / "mods"; }
    fs::path outside() const { return home.path() / "outside"; }

    // Keeps the answer's order, so comparing the result against a vector also checks how the
    // command sorted its files.
    static std::vector<std::string> names_of(const json& files) {
        std::vector<std::string> names;
        for (const auto& f : files) names.push_back(f["fileName"].get<std::string>());
        return names;
    }
    // Gives only the direct entries of `folder`, as a set so that order is ignored. Links are
    // listed by their own names. It throws if the folder does not exist.
    static std::set<std::string> listing(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
};

// Ten files whose endings vary in case, repetition and type, plus a folder, a live link and a
// dangling link, pin down which entries each kind lists and how they are named and ordered.
TEST_F(ContentCommands, ListingEndingsDisplayNamesAndOrder) {
    // Only names ending in ".jar" or ".jar.disabled" are expected back for "mod". The ending is
    // matched without regard to case, so "Sodium.JAR" is listed, while "x.jar.disabled.disabled",
    // "notes.txt" and "c.zip" are not.
    for (const char* name : {"a.jar", "b.jar.disabled", "c.zip", "notes.txt", "Sodium.JAR", "x.jar.disabled.disabled",
                             "beta.jar", "Alpha.jar", "_gamma.jar", "z.jar.jar"})
        write_file(mods() / name, "12345");
    // A folder whose name looks like a mod must not be listed.
    fs::create_directories(mods() / "d.jar");
    write_file(outside() / "real.jar", "1234567890");
    // A link into `outside()` is listed and sized by the file it points to (10 bytes, not the
    // link's own length); the dangling link on the next line is dropped.
    fs::create_symlink(outside() / "real.jar", mods() / "linked.jar");
    fs::create_symlink(outside() / "gone.jar", mods() / "dangling.jar");
    // In the resourcepacks folder only ".zip" counts, so "q.jar" stays out of that listing.
    write_file(instances_dir() / "Content" / "resourcepacks" / "p.zip", "p");
    write_file(instances_dir() / "Content" / "resourcepacks" / "q.jar", "q");

    // "Mod" with a capital letter is not the "mod" kind. It falls to the branch for any other
    // kind, which is checked at id 4.
    auto r = run({
        call(1, "get_instance_files", {{"instanceId", "inst-c"}, {"kind", "mod"}}),
        call(2, "get_instance_files", {{"instanceId", "inst-c"}, {"kind", "resourcepack"}}),
        call(3, "get_instance_files", {{"instanceId", "inst-c"}, {"kind", "shaderpack"}}),
        call(4, "get_instance_files", {{"instanceId", "inst-c"}, {"kind", "Mod"}}),
        call(5, "get_instance_files", {{"instanceId", "inst-none"}, {"kind", "mod"}}),
    });
    // The expected order compares names without regard to case. '_' (0x5F) sorts before the
    // lowered letters, "a.jar" comes before "Alpha.jar" because '.' sorts before 'l', and
    // "b.jar.disabled" comes before "beta.jar" for the same reason.
    auto mod_files = value(r, 1);
    EXPECT_EQ(names_of(mod_files), (std::vector<std::string>{"_gamma.jar", "a.jar", "Alpha.jar", "b.jar.disabled",
                                                             "beta.jar", "linked.jar", "Sodium.JAR", "z.jar.jar"}));
    // Each element in its record form and key order.
    EXPECT_NE(r.answer_text(1).find(
                  R"({"fileName":"b.jar.disabled","displayName":"b","enabled":false,"sizeBytes":5,"kind":"mod"})"),
              std::string::npos)
        << r.answer_text(1);
    // Indexes follow the order checked above: 5 is "linked.jar", 6 is "Sodium.JAR" and 7 is
    // "z.jar.jar".
    EXPECT_EQ(mod_files[5]["sizeBytes"], 10);  // the linked file's own size
    // Stripping for the display name is case-sensitive, unlike the listing match: ".JAR" stays on,
    // while "z.jar.jar" below loses both of its ".jar" endings.
    EXPECT_EQ(mod_files[6]["displayName"], "Sodium.JAR");
    EXPECT_EQ(mod_files[7]["displayName"], "z");

    EXPECT_EQ(names_of(value(r, 2)), std::vector<std::string>{"p.zip"});
    EXPECT_EQ(value(r, 2)[0]["kind"], "resourcepack");
    // The instance has no shaderpacks folder, and the answer is an empty array rather than an
    // error.
    EXPECT_EQ(value(r, 3), json::array());
    // Any other kind reads the mods folder for ".zip" files and is echoed back.
    auto other = value(r, 4);
    EXPECT_EQ(names_of(other), std::vector<std::string>{"c.zip"});
    EXPECT_EQ(other[0]["kind"], "Mod");
    EXPECT_EQ(error_of(r, 5), "Instance not found");
}

// All cases run in one session against one mods folder. Failures and no-op cases are then
// confirmed by the final listing and by the contents of the files.
TEST_F(ContentCommands, TogglingRenamesWithinTheKindsFolderOnly) {
    // Each file holds its own name as content, so reading a file after the renames shows which
    // original it was.
    for (const char* name : {"a.jar", "b.jar.disabled", "c.jar", "d.jar.disabled", "e.jar", "f.jar", "both.jar",
                             "Up.jar.DISABLED", "Off.jar.DISABLED", "Low.JAR", "Twin.jar", "Twin.jar.DISABLED"})
        write_file(mods() / name, name);
    // A second file with the other state's name sets up the case where enabling or disabling would
    // overwrite an existing file.
    write_file(mods() / "both.jar.disabled", "the other one");
    write_file(instances_dir() / "Content" / "resourcepacks" / "p.zip", "p");
    // A same-named file outside mods: a path given in `fileName` must be cut to its last
    // component, not followed into this subfolder.
    write_file(instances_dir() / "Content" / "sub" / "d.jar.disabled", "not in mods");

    auto toggle = [](int id, const std::string& kind, const std::string& file, bool enable) {
        return call(id, "toggle_mod_file",
                    {{"instanceId", "inst-c"}, {"kind", kind}, {"fileName", file}, {"enable", enable}});
    };
    // When `ok` is false, `answer` is the expected error text instead of the returned file name.
    struct Case {
        std::string kind, file;
        bool enable;
        std::string answer;  // a name, or an error text
        bool ok = true;
    };
    const std::vector<Case> cases = {
        {"mod", "a.jar", false, "a.jar.disabled"},
        {"mod", "b.jar.disabled", true, "b.jar"},
        {"mod", "c.jar", true, "c.jar"},                                  // already on, nothing to rename
        {"mod", "gone.jar.disabled", false, "File not found: gone.jar.disabled", false},  // nothing there
        {"mod", "ghost.jar", false, "File not found: ghost.jar", false},
        {"mod", "ghost.jar.disabled", true, "File not found: ghost.jar.disabled", false},
        {"mod", "sub/d.jar.disabled", true, "d.jar"},                     // last component only
        {"mod", "x\\e.jar", false, "File not found: x\\e.jar", false},   // "\\" is part of the name here
        {"mod", "Up.jar.DISABLED", true, "Up.jar"},                       // listed as off in any case
        {"mod", "Off.jar.DISABLED", false, "Off.jar.DISABLED"},           // already off: its own name
        {"mod", "Low.JAR", false, "Low.JAR.disabled"},
        {"mod", "Twin.jar.DISABLED", true, "Twin.jar and Twin.jar.DISABLED both exist; remove one of them first.", false},
        {"resourcepack", "p.zip", false, "p.zip.disabled"},
        {"mod", "both.jar", true, "both.jar and both.jar.disabled both exist; remove one of them first.", false},
        {"mod", "..", true, "Invalid file name", false},
        {"mod", "", false, "Invalid file name", false},
        {"mod", "sub/f.jar/.", false, "f.jar.disabled"},                  // trailing separator and "." aside
        {"mod", "./", false, "Invalid file name", false},
        {"mod", "C:\\", false, "Invalid file name", false},
        {"mod", ".disabled", false, "Invalid file name", false},
    };
    // Request ids are the case index plus one, which is how the loop below pairs each answer with
    // its case; id 99 is kept for the unknown instance.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < cases.size(); ++i)
        lines.push_back(toggle(static_cast<int>(i) + 1, cases[i].kind, cases[i].file, cases[i].enable));
    lines.push_back(call(99, "toggle_mod_file",
                         {{"instanceId", "inst-none"}, {"kind", "mod"}, {"fileName", "a.jar"}, {"enable", true}}));
    auto r = run(lines);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        if (cases[i].ok) {
            EXPECT_EQ(value(r, id), cases[i].answer) << cases[i].file;
        } else {
            EXPECT_EQ(error_of(r, id), cases[i].answer) << cases[i].file;
        }
    }
    EXPECT_EQ(error_of(r, 99), "Instance not found");

    // Only successful renames change the folder. "e.jar" is untouched because "x\\e.jar" names a
    // different file, and both conflict pairs keep both of their members.
    EXPECT_EQ(listing(mods()), (std::set<std::string>{"a.jar.disabled", "b.jar", "c.jar", "d.jar", "e.jar",
                                                      "f.jar.disabled", "both.jar", "both.jar.disabled", "Up.jar",
                                                      "Off.jar.DISABLED", "Low.JAR.disabled", "Twin.jar",
                                                      "Twin.jar.DISABLED"}));
    // Content written under the old name proves that the file was renamed, not created anew.
    EXPECT_EQ(read_file(mods() / "Up.jar"), "Up.jar.DISABLED");
    EXPECT_EQ(read_file(mods() / "Twin.jar"), "Twin.jar");
    // The refused "both.jar" case left both files with their original contents.
    EXPECT_EQ(read_file(mods() / "both.jar"), "both.jar");
    EXPECT_EQ(read_file(mods() / "both.jar.disabled"), "the other one");
    // The path-stripping case acted on mods/d.jar.disabled, never on the subfolder's file of the
    // same name.
    EXPECT_TRUE(fs::exists(instances_dir() / "Content" / "sub" / "d.jar.disabled"));
    // The resourcepack kind renames inside the resourcepacks folder and adds the lowercase
    // ".disabled" ending.
    EXPECT_TRUE(fs::exists(instances_dir() / "Content" / "resourcepacks" / "p.zip.disabled"));
}

TEST_F(ContentCommands, DeletingTakesOneFileOfTheKindsFolder) {
    write_file(mods() / "a.jar", "a");
    write_file(mods() / "x.jar.disabled", "x");
    // A non-empty folder named like a mod, whose removal must fail instead of deleting its tree.
    fs::create_directories(mods() / "dir.jar" / "inside");
    write_file(outside() / "target.jar", "kept");
    fs::create_symlink(outside() / "target.jar", mods() / "link.jar");

    auto remove = [](int id, const std::string& file) {
        return call(id, "remove_mod_file", {{"instanceId", "inst-c"}, {"kind", "mod"}, {"fileName", file}});
    };
    // "sub/a.jar" is cut to "a.jar" in mods. A file that does not exist ("missing.jar") still
    // answers with success and null, as the loop below checks.
    auto r = run({remove(1, "sub/a.jar"), remove(2, "x.jar.disabled"), remove(3, "missing.jar"), remove(4, ".."),
                  remove(5, "link.jar"), remove(6, "dir.jar"),
                  call(7, "remove_mod_file", {{"instanceId", "inst-none"}, {"kind", "mod"}, {"fileName", "a.jar"}})});
    for (int id : {1, 2, 3, 5}) EXPECT_EQ(value(r, id), nullptr) << id;
    EXPECT_EQ(error_of(r, 4), "Invalid file name");
    EXPECT_EQ(error_of(r, 6), "Could not delete dir.jar: Is a directory");
    EXPECT_EQ(error_of(r, 7), "Instance not found");
    // Everything except the refused folder is gone, the link included.
    EXPECT_EQ(listing(mods()), std::set<std::string>{"dir.jar"});
    EXPECT_EQ(read_file(outside() / "target.jar"), "kept");
}

// The first run copies into mods and shaderpacks; the second shows that copying stops at the first
// failing source.
TEST_F(ContentCommands, CopiesReplaceByRenameAndStopAtTheFirstFailure) {
    write_file(outside() / "one" / "same.jar", "first");
    write_file(outside() / "two" / "same.jar", "second");
    write_file(outside() / "victim.txt", "must stay");
    write_file(outside() / "linked.jar", "new content");
    fs::create_directories(mods());
    // The mods folder already holds "linked.jar" as a link to a file outside. A copied file of the
    // same name must replace the link itself, not write through it into victim.txt.
    fs::create_symlink(outside() / "victim.txt", mods() / "linked.jar");
    // This source is itself a link, and what lands in mods is the content it points to ("first").
    fs::create_symlink(outside() / "one" / "same.jar", outside() / "via-link.jar");
    write_file(mods() / "self.jar", "in place");

    auto copy = [](int id, const std::string& kind, const std::vector<std::string>& paths) {
        return call(id, "copy_local_mods", {{"instanceId", "inst-c"}, {"kind", kind}, {"sourcePaths", paths}});
    };
    // The sources include the `outside()` folder itself, a missing file, two files sharing the
    // name "same.jar", and "self.jar", which already sits in mods. The answer is the number of
    // files copied.
    auto first = run({copy(1, "mod",
                           {outside().string(), (outside() / "missing.jar").string(), (outside() / "one" / "same.jar").string(),
                            (outside() / "two" / "same.jar").string(), (outside() / "linked.jar").string(),
                            (mods() / "self.jar").string(), (outside() / "via-link.jar").string()}),
                      copy(2, "shaderpack", {(outside() / "one" / "same.jar").string()}),
                      call(3, "copy_local_mods", {{"instanceId", "inst-none"}, {"kind", "mod"}, {"sourcePaths", json::array()}})});
    EXPECT_EQ(value(first, 1), 5);
    // Sources are copied in list order, so the later "same.jar" from "two" replaces the earlier
    // one.
    EXPECT_EQ(read_file(mods() / "same.jar"), "second");
    EXPECT_FALSE(fs::is_symlink(mods() / "linked.jar"));
    EXPECT_EQ(read_file(mods() / "linked.jar"), "new content");
    EXPECT_EQ(read_file(outside() / "victim.txt"), "must stay");
    // Copying a file onto itself must not empty it.
    EXPECT_EQ(read_file(mods() / "self.jar"), "in place");
    EXPECT_EQ(read_file(mods() / "via-link.jar"), "first");
    EXPECT_EQ(value(first, 2), 1);
    // The shaderpacks folder did not exist before, and the copy created it.
    EXPECT_EQ(read_file(instances_dir() / "Content" / "shaderpacks" / "same.jar"), "first");
    EXPECT_EQ(error_of(first, 3), "Instance not found");

    // A folder where a copy must land: the earlier copy stays, the later one is not tried.
    write_file(outside() / "early.zip", "e");
    write_file(outside() / "blocked.zip", "b");
    write_file(outside() / "late.zip", "l");
    // A folder stands where "blocked.zip" must land. The copy fails with the source and target
    // paths and the system's reason, "early.zip" stays, and "late.zip" is never copied.
    fs::create_directories(instances_dir() / "Content" / "resourcepacks" / "blocked.zip");
    auto second = run({copy(1, "resourcepack", {(outside() / "early.zip").string(), (outside() / "blocked.zip").string(),
                                                (outside() / "late.zip").string()})});
    const fs::path blocked = instances_dir() / "Content" / "resourcepacks" / "blocked.zip";
    EXPECT_EQ(error_of(second, 1),
              "Could not copy " + (outside() / "blocked.zip").string() + " to " + blocked.string() + ": Is a directory");
    EXPECT_EQ(listing(instances_dir() / "Content" / "resourcepacks"), (std::set<std::string>{"early.zip", "blocked.zip"}));
}

// Every path is checked before the first copy: one holding a NUL would copy the file named by what lies
// before it, a relative one whatever lies in the launcher's working folder.
TEST_F(ContentCommands, CopyPathsAreCheckedBeforeAnythingIsCopied) {
    using namespace std::string_literals;
    write_file(outside() / "good.jar", "g");
    write_file(outside() / "evil.jar", "e");
    const std::string good = (outside() / "good.jar").string();
    auto copy = [](int id, const std::vector<std::string>& paths) {
        return call(id, "copy_local_mods", {{"instanceId", "inst-c"}, {"kind", "mod"}, {"sourcePaths", paths}});
    };
    // The `s` literal keeps the embedded NUL in the string. Case 4 is relative despite looking
    // like a path inside the instance.
    auto r = run({copy(1, {good, (outside() / "evil.jar").string() + "\0.txt"s}), copy(2, {good, "evil.jar"}),
                  copy(3, {good, ""}), copy(4, {"mods/../good.jar"})});
    // The NUL is shown in the message as the two characters backslash and "0".
    EXPECT_EQ(error_of(r, 1), "The path of the file to copy holds a NUL character, which no file name can hold: " +
                                  (outside() / "evil.jar").string() + "\\0.txt");
    EXPECT_EQ(error_of(r, 2), "The path of the file to copy must be a full path starting with \"/\": evil.jar");
    EXPECT_EQ(error_of(r, 3), "No file to copy was chosen.");
    EXPECT_EQ(error_of(r, 4), "The path of the file to copy must be a full path starting with \"/\": mods/../good.jar");
    EXPECT_FALSE(fs::exists(mods()));
}

// "\\" is an ordinary character of a name on this system: every command acts on exactly the file named.
TEST_F(ContentCommands, BackslashIsPartOfTheName) {
    write_file(mods() / "sodium.jar", "current");
    // The names "old\\sodium.jar" and "old\\lithium.jar" sit beside "sodium.jar" and "lithium.jar"
    // in the same folder. A command that split on "\\" would hit the wrong one, which the contents
    // read at the end would show.
    write_file(mods() / "old\\sodium.jar", "old");
    write_file(mods() / "old\\lithium.jar", "old lithium");
    write_file(mods() / "lithium.jar", "lithium");
    write_file(outside() / "backup\\sodium.jar", "backup");

    auto r = run({call(1, "toggle_mod_file",
                       {{"instanceId", "inst-c"}, {"kind", "mod"}, {"fileName", "old\\sodium.jar"}, {"enable", false}}),
                  call(2, "remove_mod_file", {{"instanceId", "inst-c"}, {"kind", "mod"}, {"fileName", "old\\lithium.jar"}}),
                  call(3, "copy_local_mods", {{"instanceId", "inst-c"}, {"kind", "mod"},
                                              {"sourcePaths", json::array({(outside() / "backup\\sodium.jar").string()})}})});
    EXPECT_EQ(value(r, 1), "old\\sodium.jar.disabled");
    EXPECT_EQ(value(r, 2), nullptr);
    EXPECT_EQ(value(r, 3), 1);
    // The copy keeps the source's whole last component, "backup\\sodium.jar", so the existing
    // "sodium.jar" is left alone.
    EXPECT_EQ(listing(mods()), (std::set<std::string>{"sodium.jar", "old\\sodium.jar.disabled", "lithium.jar",
                                                      "backup\\sodium.jar"}));
    EXPECT_EQ(read_file(mods() / "sodium.jar"), "current");
    EXPECT_EQ(read_file(mods() / "old\\sodium.jar.disabled"), "old");
    EXPECT_EQ(read_file(mods() / "lithium.jar"), "lithium");
    EXPECT_EQ(read_file(mods() / "backup\\sodium.jar"), "backup");
}

TEST_F(ContentCommands, WorldsSizesDatesAndOrder) {
    const fs::path saves = instances_dir() / "Content" / "saves";
    // The size of "beta" is the sum of its regular files, 1000 + 24 = 1024. The 5000-byte file
    // reached through "linked.bin" is not counted, so the link is not followed.
    write_file(saves / "beta" / "level.dat", std::string(1000, 'x'));
    write_file(saves / "beta" / "region" / "r.0.0.mca", std::string(24, 'y'));
    write_file(outside() / "huge.bin", std::string(5000, 'z'));
    fs::create_symlink(outside() / "huge.bin", saves / "beta" / "linked.bin");
    // An empty world folder is still listed, with size 0, while "note.txt" beside it is not a
    // world and is left out.
    fs::create_directories(saves / "Alpha");
    write_file(saves / "note.txt", "not a world");
    // 07:41:30 UTC is 09:41 two hours east.
    const auto when = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + std::chrono::hours{7} +
                      std::chrono::minutes{41} + std::chrono::seconds{30};
    // The times are set after all files are written, because writing inside a folder changes that
    // folder's own time.
    for (const char* world : {"beta", "Alpha"})
        fs::last_write_time(saves / world, std::chrono::file_clock::from_sys(when));

    // "inst-e" has no saves folder, and its answer is an empty array.
    store_instances(json::array({record("inst-c", "Content", "Content"), record("inst-e", "Empty", "Empty")}));
    auto r = run({call(1, "get_instance_worlds", {{"instanceId", "inst-c"}}),
                  call(2, "get_instance_worlds", {{"instanceId", "inst-e"}}),
                  call(3, "get_instance_worlds", {{"instanceId", "inst-none"}})},
                 {{"TZ", "XST-2"}});
    // Comparing the full text fixes the key order and the date format. "Alpha" comes before "beta"
    // because names are compared without regard to case.
    EXPECT_EQ(r.answer_text(1),
              R"({"id":1,"ok":true,"value":[)"
              R"({"name":"Alpha","folder":"Alpha","lastModified":"Mar 07, 2025 09:41","sizeBytes":0},)"
              R"({"name":"beta","folder":"beta","lastModified":"Mar 07, 2025 09:41","sizeBytes":1024}]})");
    EXPECT_EQ(value(r, 2), json::array());
    EXPECT_EQ(error_of(r, 3), "Instance not found");
}

}  // namespace
}  // namespace vorn
