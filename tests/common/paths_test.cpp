/*
 * Checks the splitting of paths under host and DOS rules, the search for the spelling a file
 * really has on disk, and the upper-case fold of ASCII letters. The spelling test fills one
 * temporary folder step by step, so each expectation depends on the files written before it.
 */
#include "paths.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace talora;

// A host path splits at its last "/" only; a DOS path at its last "\", ":"
// or "/".
TEST(Paths, HostPathsSplitAtSlashDosPathsAtBackslashAndColonToo) {
    struct Case {
        const char* path;
        const char* hostFolder;
        const char* hostName;
        const char* dosFolder;
        const char* dosName;
    } cases[] = {
        {"A:\\GEO1.QCM", "", "A:\\GEO1.QCM", "A:\\", "GEO1.QCM"},
        {"C:\\TALORA\\CLASSE\\TEST.QCM", "", "C:\\TALORA\\CLASSE\\TEST.QCM", "C:\\TALORA\\CLASSE\\",
         "TEST.QCM"},
        {"A:GEO.QCM", "", "A:GEO.QCM", "A:", "GEO.QCM"},
        {"/home/ana/A:GEO.QCM", "/home/ana/", "A:GEO.QCM", "/home/ana/A:", "GEO.QCM"},
        {"/home/ana/TALORA/GEO.QCM", "/home/ana/TALORA/", "GEO.QCM", "/home/ana/TALORA/",
         "GEO.QCM"},
        {"GEO.QCM", "", "GEO.QCM", "", "GEO.QCM"},
        {"/x/", "/x/", "", "/x/", ""},
        {"", "", "", "", ""},
    };
    // The folder part keeps its separator, so folder and name joined give the path again: "A:" and
    // "GEO.QCM" make "A:GEO.QCM".
    for (const auto& c : cases) {
        EXPECT_EQ(folderPart(c.path), c.hostFolder) << c.path;
        EXPECT_EQ(fileNamePart(c.path), c.hostName) << c.path;
        EXPECT_EQ(dosFolderPart(c.path), c.dosFolder) << c.path;
        EXPECT_EQ(dosFileNamePart(c.path), c.dosName) << c.path;
    }
}

TEST(Paths, ExistingSpellingExactFirstThenFirstInByteOrder) {
    const talora::testing::TempFolder folder;
    const std::string at = folder.prefix();
    folder.write("Geo.Bar", "a");
    EXPECT_EQ(existingSpelling(at + "geo.bar"), at + "Geo.Bar");
    EXPECT_EQ(existingSpelling(at + "Geo.Bar"), at + "Geo.Bar");
    // From here on names differ only by case, which needs a case-sensitive file system.
    folder.write("geo.bar", "b");
    folder.write("GEO.bar", "c");
    EXPECT_EQ(existingSpelling(at + "geo.bar"), at + "geo.bar"); // exact
    EXPECT_EQ(existingSpelling(at + "GEO.BAR"), at + "GEO.bar"); // 'E' < 'e'
    folder.write("g\xE9o.bar", "d");                             // é is not folded
    // E9 and C9 stay different bytes, so nothing matches and the path comes back as it was asked
    // for.
    EXPECT_EQ(existingSpelling(at + "G\xC9O.BAR"), at + "G\xC9O.BAR");
    EXPECT_EQ(existingSpelling(at + "missing.bar"), at + "missing.bar");
    EXPECT_EQ(existingSpelling(at + "nowhere/geo.bar"), at + "nowhere/geo.bar");
}

TEST(Paths, UpperCaseFoldTouchesOnlyAsciiLetters) {
    EXPECT_EQ(asciiUpper("test.qcm"), "TEST.QCM");
    EXPECT_EQ(asciiUpper("g\xE9o-1_z.qcm"), "G\xE9O-1_Z.QCM"); // é stays é
    // The length is given because a zero byte would end the literal; the fold goes on past it.
    EXPECT_EQ(asciiUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}
