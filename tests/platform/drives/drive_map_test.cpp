/*
 * Checks how a TALORA_DRIVES value becomes a table of drive letters, how DOS paths are turned into
 * host paths through it, and how the start folder of the dialogs is chosen. The DriveMap tests
 * work on strings, and the folders they name need not exist. The HostDrives tests build a real
 * tree in a TempFolder, parse a map that points at it and move that map into the HostDrives they
 * question. The last test changes TALORA_DRIVES and HOME for the whole process, so it holds them
 * in ScopedVariable objects that put the old values back.
 */
#include "drive_map.h"
#include "host_drives.h"
#include "talora_folder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace talora {
namespace {

using testing::TempFolder;

// One accepted value and one drive to look up in it; a value listing two drives is probed for only
// one of them.
struct ParseCase {
    const char* value;
    const char* letter; // the drive looked up
    const char* folder; // nullptr: no such drive
    // Compared only when folder is set; rows with a null folder carry Fixed as a filler.
    DriveType type;
};

TEST(DriveMapParse, AcceptsEntriesWithTypes) {
    // Entries are parted by semicolons, and an empty one is skipped, as in "C=/a;;D=/b". Only a
    // known type after the last colon is cut off: "/media/usb:removable" loses its end, "/a:b/c"
    // stays whole.
    const ParseCase cases[] = {
        {"C=/home/ana/talora-c", "C", "/home/ana/talora-c", DriveType::Fixed},
        {"C=/home/ana/talora-c;D=/media/usb:removable", "D", "/media/usb", DriveType::Removable},
        {"c=/x/", "C", "/x", DriveType::Fixed},
        {"E=/net/share:network;F=/cd:cdrom", "F", "/cd", DriveType::CdRom},
        {"E=/net/share:network", "E", "/net/share", DriveType::Network},
        {"G=/g:fixed;", "G", "/g", DriveType::Fixed},
        {"C=/a;;D=/b", "D", "/b", DriveType::Fixed},
        {"C=/a:b/c", "C", "/a:b/c", DriveType::Fixed}, // a colon inside the folder
        {"D=/d", "C", nullptr, DriveType::Fixed},      // only what is listed exists
        {"", "C", nullptr, DriveType::Fixed},
        {"C=/", "C", "/", DriveType::Fixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = DriveMap::parse(c.value);
        // The lines below dereference the map, so a refused value has to stop the test here.
        ASSERT_TRUE(parsed.map) << parsed.error;
        const Drive* drive = parsed.map->find(c.letter[0]);
        if (c.folder == nullptr) {
            EXPECT_EQ(drive, nullptr);
            // A null folder must not reach the comparisons below, which need a drive and a string.
            continue;
        }
        ASSERT_NE(drive, nullptr);
        // A closing slash is dropped, so "/x/" is kept as "/x", but the root "/" stays as it is.
        EXPECT_EQ(drive->hostFolder, c.folder);
        EXPECT_EQ(drive->type, c.type);
    }
}

// One bad entry refuses the whole value: "C=/a;D=home/ana" gives no map at all, although its first
// entry is good.
TEST(DriveMapParse, RefusesMalformedValuesWithAClearMessage) {
    struct Case {
        const char* value;
        const char* why;
        // Expected as it was written, so the duplicate is reported as "c=/b" and not with a
        // capital letter.
        const char* entry; // the entry the message names
    };
    const Case cases[] = {
        {"C/home/ana", "il manque « = »", "C/home/ana"},
        {"CD=/x", "lettre de lecteur", "CD=/x"},
        {"1=/x", "lettre de lecteur", "1=/x"},
        {"=/x", "lettre de lecteur", "=/x"},
        {"C=/a;D=home/ana", "chemin absolu", "D=home/ana"},
        {"C=", "chemin absolu", "C="},
        {"C=/a:floppy", "type de lecteur inconnu", "C=/a:floppy"},
        {"C=/a;c=/b", "déjà défini", "c=/b"},
    };
    for (const auto& [value, why, entry] : cases) {
        SCOPED_TRACE(value);
        const auto parsed = DriveMap::parse(value);
        EXPECT_FALSE(parsed.map);
        EXPECT_NE(parsed.error.find("TALORA_DRIVES"), std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.find(why), std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.find(entry), std::string::npos) << parsed.error;
    }
}

TEST(DriveMapParse, UnsetMeansDriveCIsHomeAndNothingElse) {
    // The null pointer is what getenv returns for an unset variable; the home folder then becomes
    // C, without its closing slash.
    const auto parsed = DriveMap::fromEnvironment(nullptr, "/home/ana/");
    ASSERT_TRUE(parsed.map);
    ASSERT_NE(parsed.map->find('C'), nullptr);
    EXPECT_EQ(parsed.map->find('C')->hostFolder, "/home/ana");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter != 'C') {
            EXPECT_EQ(parsed.map->find(letter), nullptr) << letter;
        }
    }
    // Set but empty: no drive at all, C included.
    const auto empty = DriveMap::fromEnvironment("", "/home/ana");
    // An empty value is valid and gives a map without drives, so it must not be treated like an
    // unset one.
    ASSERT_TRUE(empty.map);
    EXPECT_EQ(empty.map->find('C'), nullptr);
}

TEST(DriveMapHostPath, MapsLetterPathsAndLeavesHostPaths) {
    // R stands on the root to check the join: "R:\etc" must give "/etc", with a single slash.
    const auto parsed = DriveMap::parse("C=/srv/c;D=/media/d:removable;R=/");
    ASSERT_TRUE(parsed.map);
    const DriveMap& map = *parsed.map;
    // Dots are resolved on the text: in "C:\A\.\B\..\C" the single dot vanishes and ".." cancels
    // B, leaving A/C. A path after "D:" without a backslash starts at the drive's folder, and a
    // path without a drive letter comes back unchanged.
    const std::pair<std::string, const char*> cases[] = {
        {"C:\\TALORA", "/srv/c/TALORA"},
        {"c:\\talora\\taloxe.exe", "/srv/c/talora/taloxe.exe"},
        {"C:\\TALORA\\", "/srv/c/TALORA/"},
        {"D:\\", "/media/d/"},
        {"D:", "/media/d/"},
        {"D:TALOXE.EX_", "/media/d/TALOXE.EX_"},
        {"C:\\A\\.\\B\\..\\C", "/srv/c/A/C"},
        {"C:\\A/B", "/srv/c/A/B"},
        {"R:\\etc", "/etc"},
        {"C:\\G\xC9O.QCM", "/srv/c/G\xC3\x89O.QCM"}, // "É" of the code page, as UTF-8
        {"/media/floppy/DISK.2", "/media/floppy/DISK.2"},
        {"rel/x", "rel/x"},
    };
    for (const auto& [dos, host] : cases) {
        SCOPED_TRACE(dos);
        const auto mapped = map.hostPath(dos);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(*mapped, host);
    }
    // No such drive, climbing out of the drive, a zero byte: no host path.
    for (const std::string& dos : std::vector<std::string>{
             "E:\\X", "C:\\..\\etc\\passwd", "C:\\A\\..\\..\\x", std::string("C:\\A\0B", 6)}) {
        // In "C:\A\..\..\x" the first ".." leaves A and the second would leave the drive, which is
        // refused, not held at the root. The explicit length 6 keeps the zero byte and the B after
        // it; without it the string would end at "C:\A", a good path.
        EXPECT_FALSE(map.hostPath(dos)) << dos;
    }
}

TEST(HostDrives, FolderCreationGivesDosCodes) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path() / "c");
    // A plain file, used below both as a parent and as the very name to create.
    temp.write("c/FILE", "x");
    auto parsed = DriveMap::parse("C=" + (temp.path() / "c").string());
    HostDrives drives(std::move(*parsed.map));
    EXPECT_EQ(drives.createFolder("C:\\TALORA"), folder_code::Created);
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "c" / "TALORA"));
    EXPECT_EQ(drives.createFolder("C:\\TALORA"), folder_code::AlreadyExists);
    // Only the last folder of the path is made: a missing parent is an error, and so is a parent
    // that is a file.
    EXPECT_EQ(drives.createFolder("C:\\NO\\SUCH"), folder_code::PathNotFound);
    EXPECT_EQ(drives.createFolder("C:\\FILE\\X"), folder_code::PathNotFound);
    EXPECT_EQ(drives.createFolder("E:\\TALORA"), folder_code::InvalidDrive);
    // A file standing where the folder should be is no folder to go on with.
    const int onFile = drives.createFolder("C:\\FILE");
    EXPECT_NE(onFile, folder_code::Created);
    // Either of these codes would tell the caller that a folder stands there.
    EXPECT_NE(onFile, folder_code::AlreadyExists);
}

// A link inside the drive's folder that leads out of it (or nowhere) is no
// way off the drive: nothing is made or written through it.
TEST(HostDrives, LinksLeadingOffTheDriveAreRefused) {
    namespace fs = std::filesystem;
    TempFolder temp;
    fs::create_directories(temp.path() / "c" / "TALORA");
    fs::create_directories(temp.path() / "outside");
    temp.write("outside/KEEP.TXT", "x");
    temp.write("c/TALORA/A.TXT", "a");
    // The target comes first and the link second, so OUT inside the drive points to the outside
    // folder.
    fs::create_directory_symlink(temp.path() / "outside", temp.path() / "c" / "TALORA" / "OUT");
    fs::create_symlink(temp.path() / "outside" / "KEEP.TXT", temp.path() / "c" / "KEEP.TXT");
    // The target does not exist, so following this link to create something would make it appear
    // off the drive.
    fs::create_symlink(temp.path() / "nowhere" / "X", temp.path() / "c" / "DANGLING");
    fs::create_directory_symlink(temp.path() / "c" / "TALORA", temp.path() / "c" / "INSIDE");
    // The drive's own folder reached through a link is still the drive.
    fs::create_directory_symlink(temp.path() / "c", temp.path() / "c-link");
    // The drive is named by a link to its folder, so a resolved path has to be compared with the
    // resolved drive folder; against the link's own name even A.TXT would look foreign.
    auto parsed = DriveMap::parse("C=" + (temp.path() / "c-link").string());
    HostDrives drives(std::move(*parsed.map));
    // The list has links at the end and in the middle of a path, with existing and missing names
    // behind them.
    for (const char* dos : {"C:\\TALORA\\OUT", "C:\\TALORA\\OUT\\NEW", "C:\\TALORA\\OUT\\KEEP.TXT",
                            "C:\\KEEP.TXT", "C:\\DANGLING", "C:\\DANGLING\\Y"}) {
        EXPECT_FALSE(drives.hostPath(dos)) << dos;
    }
    EXPECT_EQ(drives.createFolder("C:\\TALORA\\OUT\\NEW"), folder_code::OutsideDrive);
    // Climbing out with ".." gives the same code as leaving through a link.
    EXPECT_EQ(drives.createFolder("C:\\..\\..\\X"), folder_code::OutsideDrive);
    EXPECT_FALSE(fs::exists(temp.path() / "outside" / "NEW"));
    // KEEP.TXT does exist behind the link, so the false answer comes from the refusal and not from
    // a missing file.
    EXPECT_FALSE(drives.fileExists("C:\\TALORA\\OUT\\KEEP.TXT"));
    for (const char* dos :
         {"C:\\TALORA\\A.TXT", "C:\\TALORA\\NEW\\X", "C:\\INSIDE\\A.TXT", "C:\\"}) {
        // NEW\X does not exist, yet it has a host path: a name that is still to be created must be
        // mapped too.
        EXPECT_TRUE(drives.hostPath(dos)) << dos;
    }
    EXPECT_EQ(drives.createFolder("C:\\INSIDE\\SUB"), folder_code::Created);
    // INSIDE links to TALORA, so the new folder shows up there.
    EXPECT_TRUE(fs::is_directory(temp.path() / "c" / "TALORA" / "SUB"));
}

TEST(HostDrives, TypesExistenceAndFreeSpace) {
    TempFolder temp;
    temp.write("c/A.TXT", "x");
    std::filesystem::create_directories(temp.path() / "c" / "DIR");
    // Several letters share this one folder, so their answers can differ only through the declared
    // type.
    const std::string c = (temp.path() / "c").string();
    auto parsed = DriveMap::parse("C=" + c + ";D=" + c + ":removable;E=" + c + ":cdrom;F=" + c +
                                  ";G=" + c + ":network;H=/nowhere-talora");
    // H names a folder that does not exist and is still accepted; parsing does not look at the
    // disk.
    ASSERT_TRUE(parsed.map) << parsed.error;
    HostDrives drives(std::move(*parsed.map));
    EXPECT_TRUE(drives.isFixedDisk('C'));
    EXPECT_FALSE(drives.isFixedDisk('D'));
    EXPECT_FALSE(drives.isFixedDisk('E'));
    EXPECT_TRUE(drives.isFixedDisk('F'));
    EXPECT_FALSE(drives.isFixedDisk('G'));
    // A letter that is not in the map is no fixed disk, rather than an error.
    EXPECT_FALSE(drives.isFixedDisk('Z'));
    EXPECT_TRUE(drives.fileExists("C:\\A.TXT"));
    EXPECT_FALSE(drives.fileExists("C:\\DIR")); // a folder is not a file
    EXPECT_FALSE(drives.fileExists("C:\\B.TXT"));
    EXPECT_GT(drives.freeSpace('C'), 0);
    EXPECT_EQ(drives.freeSpace('Z'), -1); // no such drive
    EXPECT_EQ(drives.freeSpace('H'), -1); // its folder cannot be queried
}

} // namespace
} // namespace talora

namespace talora {
namespace {

// Sets an environment variable for a scope, and puts it back.
class ScopedVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the literals used
    // here do.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the setenv below may invalidate the pointer getenv
            // gave.
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        // A variable that was unset must be unset again: an empty TALORA_DRIVES means no drives,
        // while an unset one means the default C.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, at the wrong moment.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

// The one folder where all four programs' dialogs start.
TEST(TaloraFolder, TheCurrentDrivesThenCsThenHome) {
    const auto map = *DriveMap::parse("C=/srv/c;E=/media/e:removable").map;
    // A current folder inside a drive picks that drive's TALORA, however deep it is:
    // "/media/e/autre/dossier" gives "/media/e/TALORA". One outside every drive falls back to C.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/media/e/TALORA", "/media/e/TALORA"},
        {"/media/e/autre/dossier", "/media/e/TALORA"},
        {"/srv/c", "/srv/c/TALORA"},
        {"/ailleurs", "/srv/c/TALORA"},
        {"", "/srv/c/TALORA"}};
    for (const auto& [current, expected] : cases) {
        EXPECT_EQ(taloraFolderOf(map, current), expected) << current;
    }
    // Neither a drive around the current folder nor a C: there is no answer.
    EXPECT_EQ(taloraFolderOf(*DriveMap::parse("D=/srv/d").map, "/ailleurs"), std::nullopt);

    // The process's rule, and the home folder when TALORA does not exist.
    testing::TempFolder drive;
    testing::TempFolder home;
    const ScopedVariable drives("TALORA_DRIVES", ("C=" + drive.path().string()).c_str());
    const ScopedVariable homeVariable("HOME", home.path().string().c_str());
    // The path is given even though the folder has not been made yet; dialogStartFolder is the one
    // that checks for it.
    EXPECT_EQ(taloraFolderPath(), drive.path().string() + "/TALORA");
    EXPECT_EQ(dialogStartFolder(), home.path().string());
    std::filesystem::create_directories(drive.path() / "TALORA");
    // The same call now answers differently, so the result must be worked out anew each time.
    EXPECT_EQ(dialogStartFolder(), drive.path().string() + "/TALORA");
    // Destroyed before the earlier object for the same variable, so the values are put back in the
    // right order.
    const ScopedVariable none("TALORA_DRIVES", "");
    EXPECT_EQ(taloraFolderPath(), "");
    EXPECT_EQ(dialogStartFolder(), home.path().string());
}

} // namespace talora
