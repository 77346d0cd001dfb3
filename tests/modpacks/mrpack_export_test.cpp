// Exporting an instance as ".mrpack": the written form, the round trip through the import, and an
// output that is replaced only once the archive is whole.
#include "modpacks/mrpack_export.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "lib/instance_dirs.h"
#include "modpack_fixture.h"
#include "modpacks/mrpack_format.h"
#include "modpacks/mrpack_import.h"
#include "platform/folder_walk.h"
#include "platform/unique_fd.h"
#include "support/file_size_limit.h"
#include "support/outside_file_fixtures.h"

namespace vorn::testing {
namespace {

// One archive's entries in index order, each with its name, unpacked data, compression method and
// stored DOS time stamp.
struct ZipListing {
    struct Entry {
        std::string name;
        std::string data;
        std::uint16_t method = 0;
        std::uint32_t dos = 0;  // date << 16 | time, as stored
    };
    std::vector<Entry> entries;
};

// Returns an empty listing when libzip cannot open the file, so size checks fail instead of
// crashing.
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
        // Reads in 4096-byte chunks until zip_fread returns 0 or a negative error.
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) e.data.append(buffer, n);
        zip_fclose(file);
        listing.entries.push_back(e);
    }
    // The archive was opened read-only, so discarding it writes nothing.
    zip_discard(archive);
    // The stored DOS dates, read from the central directory by hand (libzip converts them to local time).
    std::string bytes = read_file(path);
    std::size_t at = 0, n = 0;
    // Each central directory header begins with this 4-byte signature; the n bound stops after as
    // many headers as libzip listed entries.
    while ((at = bytes.find(std::string("PK\x01\x02", 4), at)) != std::string::npos &&
           n < listing.entries.size()) {
        // Reads a little-endian 16-bit field at offset o from the header's start.
        auto u16 = [&](std::size_t o) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + o])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + o + 1])) << 8;
        };
        // In a central directory header, offset 12 holds the time and offset 14 the date, combined
        // here as the Entry comment describes.
        listing.entries[n++].dos = u16(14) << 16 | u16(12);
        // Stepping past the signature makes the next find move on to the following header.
        at += 4;
    }
    return listing;
}

class MrpackExport : public ModpackTest {
  protected:
    // Every instance gets the id "inst-export" and the name "Export Me", which later tests look up
    // and compare against.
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
        // The folder is created even with no files in it, so an export of an empty instance has
        // something to walk.
        std::filesystem::create_directories(instance_dir(dirs_, folder_name));
        return i;
    }
    // The folder that scratch places its files in.
    std::filesystem::path out_folder() const { return scratch("").parent_path(); }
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
    // An empty folder adds no entry.
    std::filesystem::create_directories(folder / "shaderpacks" / "empty");
    // Links and the named pipe must not go into the archive; the count of 4 below covers only the
    // two mods, a.json and r.zip.
    std::filesystem::create_symlink(home_.path(), folder / "mods" / "link");
    std::filesystem::create_symlink(folder / "options.txt", folder / "config" / "link.txt");
    ASSERT_EQ(::mkfifo((folder / "config" / "pipe").c_str(), 0644), 0);

    auto out = scratch("out.mrpack");
    std::filesystem::create_directories(out.parent_path());
    // saves, options.txt and logs are not exported, so the count is 4.
    auto count = write_mrpack(dirs_, i, out.string());
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 4u);

    auto listing = list_zip(out);
    ASSERT_EQ(listing.entries.size(), 5u);
    EXPECT_EQ(listing.entries[0].name, "modrinth.index.json");
    // The index is pretty-printed with two-space indents and sorted keys, and "files" is empty
    // because every file travels as an override.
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
        // Every entry carries the same fixed stamp, whatever the files' own times.
        EXPECT_EQ(e.dos, 0x00210000u) << e.name;
        names.push_back(e.name);
    }
    // Only the overrides are sorted; the index must stay the first entry.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"modrinth.index.json", "overrides/config/sub/a.json",
                                               "overrides/mods/old.jar.disabled", "overrides/mods/sodium.jar",
                                               "overrides/resourcepacks/r.zip"}));
    struct stat info;
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // The finished archive has mode 0644 in its permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(MrpackExport, LoaderKeys) {
    struct Case {
        std::string loader, version;
        json dependencies;
    };
    // The loader name is matched case-sensitively: "Fabric" adds no loader key, vanilla adds none,
    // and a known loader is written even with an empty version.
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

    // The import reads the archive just written, so what the export stores must be exactly what
    // the import expects.
    auto imported = import_mrpack(state(), out, 4096);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->instance.name, "Export Me");
    EXPECT_EQ(imported->instance.mc_version, "1.21.1");
    EXPECT_EQ(imported->instance.loader, "quilt");
    EXPECT_EQ(imported->instance.loader_version, "0.26.0");
    EXPECT_EQ(imported->instance.summary, "A summary");
    // Three overrides: a.jar, b.toml and s.zip.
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
    EXPECT_EQ(failed.error(), "Cannot export to " + missing.string() + ": the folder " + missing.parent_path().string() +
                                  " does not exist.");
    // The export does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // The output cannot be replaced (a folder holding a file): it stays, and no temporary file is left.
    auto blocked = scratch("blocked.mrpack");
    // The output path is a folder holding a file, so it cannot be replaced by the finished
    // archive.
    write_file(blocked / "keep.txt", "keep");
    failed = write_mrpack(dirs_, i, blocked.string());
    ASSERT_FALSE(failed);
    EXPECT_EQ(read_file(blocked / "keep.txt"), "keep");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(blocked.parent_path()))
        left.push_back(e.path().filename());
    // Only the blocked folder remains beside it, so the failed export removed its temporary file.
    EXPECT_EQ(left, (std::vector<std::string>{"blocked.mrpack"}));

    // An output inside an exported folder, replacing an earlier export there, holds neither of them.
    auto inside = folder / "mods" / "pack.mrpack";
    write_file(inside, "earlier export");
    auto count = write_mrpack(dirs_, i, inside.string());
    ASSERT_TRUE(count) << count.error();
    // Only a.jar is counted: neither the earlier pack.mrpack nor the new temporary file went into
    // the archive.
    EXPECT_EQ(*count, 1u);
    auto listing = list_zip(inside);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[1].name, "overrides/mods/a.jar");
    std::vector<std::string> mods;
    for (const auto& e : std::filesystem::directory_iterator(folder / "mods"))
        mods.push_back(e.path().filename());
    std::sort(mods.begin(), mods.end());
    // The temporary file is gone from mods once the output is replaced.
    EXPECT_EQ(mods, (std::vector<std::string>{"a.jar", "pack.mrpack"}));
}

// A deep folder goes into the archive whole however few descriptors are left.
TEST_F(MrpackExport, ADeepFolderIsExportedWholeWithFewDescriptors) {
    auto i = instance("Deep");
    // Twenty jars plus bottom.jar make 21 files, and 22 entries with the index.
    for (int n = 0; n < 20; ++n) put(i, "mods/m" + std::to_string(n) + ".jar", "x");
    write_file(make_deep_folder(instance_dir(dirs_, i.folder_name) / "mods") / "bottom.jar", "x");
    auto out = scratch("deep.mrpack");
    std::filesystem::create_directories(out.parent_path());
    // The result is held in an optional so it outlives the scope below, where descriptors are
    // scarce.
    std::optional<Result<std::uint64_t>> count;
    {
        FewFreeDescriptors few;  // the archive writer keeps a few of its own
        count = write_mrpack(dirs_, i, out.string());
    }
    ASSERT_TRUE(*count) << count->error();
    EXPECT_EQ(**count, 21u);
    EXPECT_EQ(list_zip(out).entries.size(), 22u);
}

// A file that another program keeps writing goes in as it was when the walk found it: here it grows the
// moment the archive writer opens it. Content folders that are links out of the instance are not entered,
// and a folder the walk cannot read whole fails the export instead of leaving files out.
TEST_F(MrpackExport, FilesGoInAsFoundAndOnlyFromInsideTheInstance) {
    auto i = instance("Growing");
    const auto folder = instance_dir(dirs_, i.folder_name);
    // 4 MiB filled from a seeded recurrence; knowing every byte lets the archive entry be compared
    // exactly.
    std::string found(4 << 20, '\0');
    std::uint32_t seed = 1;
    for (auto& c : found) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    put(i, "mods/growing.log", found);
    write_file(home_.path() / "elsewhere" / "secret.txt", "not ours");
    // config is a link to a folder outside the instance that holds a file, and shaderpacks is a
    // link to /proc/self; neither may be entered, so the count is 1.
    std::filesystem::create_directory_symlink(home_.path() / "elsewhere", folder / "config");
    std::filesystem::create_directory_symlink("/proc/self", folder / "shaderpacks");

    const auto growing = folder / "mods" / "growing.log";
    int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches the file for opens, so the thread below appends only once the archive writer has
    // opened it.
    ASSERT_GE(::inotify_add_watch(watch, growing.c_str(), IN_OPEN), 0);
    std::thread writer([&] {
        pollfd ready{watch, POLLIN, 0};
        // Waits up to 60 seconds for the open, then appends 1 MiB.
        if (::poll(&ready, 1, 60'000) == 1)
            std::ofstream(growing, std::ios::app) << std::string(1 << 20, 'b');
    });
    auto out = scratch("growing.mrpack");
    std::filesystem::create_directories(out.parent_path());
    auto count = write_mrpack(dirs_, i, out.string());
    // The writer is joined before anything is checked, so its append has finished.
    writer.join();
    ::close(watch);
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 1u);
    auto listing = list_zip(out);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[1].name, "overrides/mods/growing.log");
    // The entry holds exactly the bytes present when the file was found, without the appended
    // ones.
    EXPECT_TRUE(listing.entries[1].data == found) << listing.entries[1].data.size();
    // The append really took place, so the check above covers a file that grew.
    EXPECT_EQ(std::filesystem::file_size(growing), found.size() + (1u << 20));

    // A chain one level deeper than the walk's ceiling, with a file at the bottom.
    write_file(make_deep_folder(folder / "mods", kWalkDepthCeiling + 1) / "f.jar", "x");
    auto refused = write_mrpack(dirs_, i, scratch("refused.mrpack").string());
    ASSERT_FALSE(refused);
    // Only the start of the path is checked, since the message continues down the chain.
    EXPECT_TRUE(refused.error().starts_with("Could not read mods/deep/d0/d1/")) << refused.error();
    // The failed export leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(scratch("refused.mrpack")));
}

// The temporary file's name is short whatever the output's, so every name the file system allows works.
TEST_F(MrpackExport, AnOutputNameNearTheFileSystemsLimit) {
    auto i = instance("Long");
    put(i, "mods/a.jar", "a");
    // 243 characters plus ".mrpack" make 250.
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
    // export_mrpack finds the instance by id in the state, so the instance was added to the list
    // first.
    auto count = export_mrpack(state(), "inst-export", out.string());
    ASSERT_TRUE(count) << count.error();
    // No files, so the archive holds only the index.
    EXPECT_EQ(*count, 0u);
    EXPECT_EQ(list_zip(out).entries.size(), 1u);

    auto missing = export_mrpack(state(), "inst-nope", scratch("x.mrpack").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Instance not found");
    // An unknown id writes nothing.
    EXPECT_FALSE(std::filesystem::exists(scratch("x.mrpack")));
}

// Names a ".mrpack" cannot carry back unchanged end the export with a message naming the file, before
// anything is written: the import would read "\" as a separator, and entry names are UTF-8 text.
TEST_F(MrpackExport, ANameThePackCannotCarryBackIsRefusedNamingTheFile) {
    struct Case {
        std::string file, error;
    };
    // The byte \xe9 alone is not UTF-8; the message shows it as the replacement character. "a:b"
    // is refused with the general message.
    const std::vector<Case> cases = {
        {"config/x\\y.txt", "Cannot export config/x\\y.txt: a .mrpack cannot hold \"\\\" in a file name"},
        {"mods/a\\b.jar", "Cannot export mods/a\\b.jar: a .mrpack cannot hold \"\\\" in a file name"},
        {"config/caf\xe9.txt", "Cannot export config/caf\xef\xbf\xbd.txt: its name is not UTF-8 text"},
        {"config/a:b.txt", "Cannot export config/a:b.txt: a .mrpack cannot hold this file name"},
    };
    auto out = scratch("names.mrpack");
    std::filesystem::create_directories(out.parent_path());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets a fresh instance, so an earlier case's bad file cannot end a later case
        // first.
        auto i = instance("Names" + std::to_string(n++));
        // Were "\" read as a separator, "mods/a\b.jar" would give the same entry name as this
        // file.
        put(i, "mods/a/b.jar", "beside a\\b.jar, once the same entry name");
        put(i, c.file, "x");
        auto result = write_mrpack(dirs_, i, out.string());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        // Nothing was written, not even a temporary file.
        EXPECT_TRUE(std::filesystem::is_empty(out.parent_path()));
    }
}

// Targets no archive can be written to are refused before anything is written, with a text that names the
// path and says what is wrong with it; the player's own files beside them stay as they were.
TEST_F(MrpackExport, ATargetThatCannotBeWrittenIsRefusedNamingIt) {
    namespace fs = std::filesystem;
    using namespace std::string_literals;
    auto i = instance("Target");
    put(i, "mods/a.jar", "a");
    // export_mrpack looks the instance up in the state, so it must be in the list.
    state().instances.lock()->push_back(i);
    const fs::path folder = out_folder();
    fs::create_directories(folder / "adir");
    write_file(folder / "notes.txt", "the player's notes");
    make_fifo(folder / "pipe");
    const std::string at = folder.string();
    // A 300-character file name, longer than the file system allows.
    const std::string too_long = at + "/" + std::string(300, 'n') + ".mrpack";
    struct Case {
        std::string output, error;
    };
    // The "s" suffix keeps the embedded NUL in the string; the message shows it as "\0". Each
    // later case breaks a different rule: relative, empty, a trailing slash, a parent that is a
    // pipe or a file, a missing folder, a name too long.
    const std::vector<Case> cases = {
        {at + "/notes.txt\0.mrpack"s, "The path of the export file holds a NUL character, which no file name can hold: " +
                                          at + "/notes.txt\\0.mrpack"},
        {"rel.mrpack", "The path of the export file must be a full path starting with \"/\": rel.mrpack"},
        {"adir/", "The path of the export file must be a full path starting with \"/\": adir/"},
        {"", "No export file was chosen."},
        {at + "/adir/", "Cannot export to " + at + "/adir/: it names a folder, not a file."},
        {at + "/pipe/out.mrpack", "Cannot export to " + at + "/pipe/out.mrpack: " + at + "/pipe is not a folder."},
        {at + "/notes.txt/out.mrpack",
         "Cannot export to " + at + "/notes.txt/out.mrpack: " + at + "/notes.txt is not a folder."},
        {at + "/missing/out.mrpack",
         "Cannot export to " + at + "/missing/out.mrpack: the folder " + at + "/missing does not exist."},
        {too_long, "Cannot export to " + too_long + ": the name is too long for this system."},
    };
    auto listing = [&] {
        std::set<std::string> names;
        // Listing every path below the folder shows a stray temporary file as well as any changed
        // entry.
        for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(e.path().lexically_relative(folder));
        return names;
    };
    const auto before = listing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        auto result = export_mrpack(state(), "inst-export", c.output);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(read_file(folder / "notes.txt"), "the player's notes");
        // A relative path would resolve against the working folder, so nothing may appear there.
        EXPECT_FALSE(fs::exists("rel.mrpack"));  // nothing in the launcher's working folder
    }
}

// A device, pipe, socket or folder at the output, or a link to anything, is refused and stays as it was.
TEST_F(MrpackExport, AnOutputThatIsNoRegularFileIsRefusedAndKept) {
    namespace fs = std::filesystem;
    auto i = instance("Out");
    put(i, "mods/a.jar", "a");
    // Each output is a special file, or a link, of a different kind.
    std::vector<fs::path> outputs = {scratch("pipe.mrpack"),      scratch("socket.mrpack"),
                                     scratch("folder.mrpack"),    scratch("pipe-link.mrpack"),
                                     scratch("file-link.mrpack"), scratch("dangling.mrpack")};
    make_fifo(outputs[0]);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path, or bind could not create the socket file there.
    ASSERT_LT(outputs[1].string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, outputs[1].c_str());
    // Binding creates a socket file at the path.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(outputs[2]);
    // pipe-link points at the fifo, file-link at a regular file and dangling at nothing; every
    // link is refused, whatever its target.
    fs::create_symlink(outputs[0], outputs[3]);
    write_file(scratch("target.txt"), "not to be replaced");
    fs::create_symlink(scratch("target.txt"), outputs[4]);
    fs::create_symlink(scratch("nothing"), outputs[5]);
    // A device like /dev/null, made here where the file system and the rights allow it.
    if (::mknod(scratch("null.mrpack").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        outputs.push_back(scratch("null.mrpack"));
    auto types = [&] {
        std::map<std::string, fs::file_type> found;
        for (const auto& e : fs::directory_iterator(out_folder()))
            found[e.path().filename()] = e.symlink_status().type();
        return found;
    };
    const auto before = types();
    for (const auto& output : outputs) {
        auto result = write_mrpack(dirs_, i, output.string());
        ASSERT_FALSE(result) << output;
        // The message is the same for every kind of output.
        EXPECT_EQ(result.error(), output.string() + " is not a regular file");
    }
    ::close(sock);
    EXPECT_EQ(types(), before);
    // The link's target file was not written through.
    EXPECT_EQ(read_file(scratch("target.txt")), "not to be replaced");
}

// An export killed while it writes leaves one temporary file beside the output, which stays as it was;
// the next export into that folder removes it once no other export is writing there, and touches
// nothing that merely looks like one.
TEST_F(MrpackExport, AnInterruptedExportLeavesOneFileThatTheNextRemoves) {
    namespace fs = std::filesystem;
    auto i = instance("Big");
    std::mt19937 noise(27);  // bytes deflate cannot shrink, so the archive outgrows the limit
    std::string big(1 << 20, '\0');
    for (auto& byte : big) byte = static_cast<char>(noise());
    put(i, "mods/big.bin", big);
    auto out = scratch("big.mrpack");
    write_file(out, "earlier export");
    // With a 64 KiB file size limit, the archive write passes the limit and SIGXFSZ ends the run,
    // leaving the export stopped mid-write.
    ASSERT_EQ(run_with_file_size_limit(64 * 1024, [&] { (void)write_mrpack(dirs_, i, out.string()); }),
              SIGXFSZ);
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(out_folder())) found.insert(e.path().filename());
        return found;
    };
    auto left = names();
    // The output and exactly one leftover.
    ASSERT_EQ(left.size(), 2u);
    left.erase("big.mrpack");
    const std::string leftover = *left.begin();
    EXPECT_TRUE(leftover.starts_with(".vorn-export-")) << leftover;
    // The earlier output was not replaced by the unfinished one.
    EXPECT_EQ(read_file(out), "earlier export");

    // Names close to the leftover's form, differing in length, suffix or leading dot; none of them
    // may be removed.
    for (const char* name :
         {".vorn-export-abc", ".vorn-export-abcdef.tmp", "vorn-export-abcdef", ".vorn-export-abcdefg"})
        write_file(scratch(name), "not ours");
    // A folder and a link with the prefix are not taken for leftovers either.
    fs::create_directory(scratch(".vorn-export-folder"));
    fs::create_symlink(scratch("keep.txt"), scratch(".vorn-export-linked"));
    write_file(scratch("keep.txt"), "kept");
    // After the cleanup, everything now present must remain except the leftover.
    auto expected = names();
    expected.erase(leftover);

    // While another export writes into the folder, its files are not taken for leftovers.
    {
        UniqueFd other(::open(out_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A shared lock on the output folder stands for another export writing there.
        ASSERT_EQ(::flock(other.fd, LOCK_SH), 0);
        ASSERT_TRUE(write_mrpack(dirs_, i, out.string()));
        // While the lock is held, the leftover is left alone.
        EXPECT_TRUE(fs::exists(scratch(leftover)));
    }
    // The UniqueFd has closed, releasing the lock, so this export removes the leftover and nothing
    // else.
    ASSERT_TRUE(write_mrpack(dirs_, i, out.string()));
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(list_zip(out).entries.size(), 2u);
}

// The launcher's own files are never an export's output, however the path reaches them; the player's
// places, an instance folder included, are.
TEST(MrpackExportOutput, TheLaunchersOwnFilesAreRefused) {
    namespace fs = std::filesystem;
    CoreFixture core;
    const fs::path root = core.root();
    // A key file in the configuration folder, which an export may not overwrite either.
    const fs::path key_folder = core.home.config_home() / "vorn";
    write_file(key_folder / "token.key", "secret key");
    write_file(root / "instances" / "Vorn" / "mods" / "a.jar", "a");
    fs::create_directories(core.home.home());
    // A folder link and a file link from the home into the data root, to reach its files by
    // another path.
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

    // Each path reaches the data root or the key folder: directly, through a doubled slash,
    // through "..", through a folder link or a file link, or as a new name there.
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
    // No file in the data root or the key folder changed.
    EXPECT_EQ(snapshot(root), root_before);
    EXPECT_EQ(snapshot(key_folder), key_before);
    // The link itself was not replaced.
    EXPECT_TRUE(fs::is_symlink(core.home.home() / "store-link.mrpack"));

    // An instance's folder and any place outside the data root are the player's.
    for (const fs::path& out : {root / "instances" / "Vorn" / "pack.mrpack", core.home.home() / "pack.mrpack"}) {
        auto reply = core.call("export_mrpack",
                               json{{"instanceId", "vorn-default"}, {"outputPath", out.string()}}.dump());
        // A success answers with the count of files exported, here a.jar alone.
        EXPECT_EQ(reply.body, "1") << out;
    }
}

}  // namespace
}  // namespace vorn::testing
