#include "paths.h"

#include <gtest/gtest.h>

using namespace talora;

TEST(Paths, SplitAtTheLastBackslashColonOrSlash) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"A:\\GEO1.QCM", "A:\\", "GEO1.QCM"},
        {"C:\\TALORA\\CLASSE\\TEST.QCM", "C:\\TALORA\\CLASSE\\", "TEST.QCM"},
        {"A:GEO.QCM", "A:", "GEO.QCM"},
        {"/home/ana/TALORA/GEO.QCM", "/home/ana/TALORA/", "GEO.QCM"},
        {"GEO.QCM", "", "GEO.QCM"},
        {"/x/", "/x/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(fileNamePart(c.path), c.name) << c.path;
    }
}

TEST(Paths, UpperCaseFoldTouchesOnlyAsciiLetters) {
    EXPECT_EQ(asciiUpper("test.qcm"), "TEST.QCM");
    EXPECT_EQ(asciiUpper("g\xE9o-1_z.qcm"), "G\xE9O-1_Z.QCM"); // é stays é
    EXPECT_EQ(asciiUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}
