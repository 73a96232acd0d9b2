// Where a program finds its window library, and what it says without one.
#include "window_library.h"

#include "exit_status.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace talora;
using namespace talora::testing;

namespace {

const WindowLibrary Print{"talovue", "talovue-print.so"};

} // namespace

TEST(WindowLibrary, BesideTheProgramThenThePackagesFolderThenAnyLetterCase) {
    TempFolder folder;
    const std::string bin = folder.prefix() + "bin";
    const std::string packaged = folder.prefix() + "lib/triplet/talora/talovue-print.so";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(findWindowLibrary(Print, bin, "../lib/triplet/talora"), std::nullopt);

    // A diskette installation names it in capitals; a file of another name
    // or a folder of that name is no candidate.
    folder.write("bin/TALOVUE-PRINT.SO.OLD", "x");
    std::filesystem::create_directories(bin + "/Talovue-Print.so");
    EXPECT_EQ(findWindowLibrary(Print, bin, "../lib/triplet/talora"), std::nullopt);
    const std::string capitals = folder.write("bin/TALOVUE-PRINT.SO", "x");
    EXPECT_EQ(findWindowLibrary(Print, bin, "../lib/triplet/talora"), capitals);

    // The package's private folder, relative to the program's, comes first.
    folder.write("lib/triplet/talora/talovue-print.so", "x");
    const auto found = findWindowLibrary(Print, bin, "../lib/triplet/talora");
    ASSERT_TRUE(found);
    EXPECT_EQ(std::filesystem::path(*found), std::filesystem::path(packaged).lexically_normal());
    EXPECT_EQ(findWindowLibrary(Print, bin, folder.prefix() + "lib/triplet/talora"), found);

    // Under its own name beside the program, before all.
    const std::string beside = folder.write("bin/talovue-print.so", "x");
    EXPECT_EQ(findWindowLibrary(Print, bin, "../lib/triplet/talora"), beside);
}

TEST(WindowLibrary, MissingOrDamagedIsSaidInFrenchAndFails) {
    TempFolder folder;
    char name[] = "talovue";
    char* argv[] = {name, nullptr};
    std::ostringstream err;
    EXPECT_EQ(runWindowLibrary(Print, folder.path().string(), "../lib/talora", 1, argv, err),
              exitstatus::Failed);
    EXPECT_EQ(err.str(), "talovue : la bibliothèque des fenêtres talovue-print.so est introuvable "
                         "(cherchée dans : " +
                             folder.path().string() + ", " +
                             (folder.path() / "../lib/talora").lexically_normal().string() +
                             "). Sans elle, seules les commandes sans fenêtre ni impression "
                             "fonctionnent ; réinstallez TALORA.\n");

    // A file of that name that is no library is refused, not obeyed; its
    // name is shown escaped.
    folder.write("talovue-print.so", "pas une bibliothèque");
    std::ostringstream damaged;
    EXPECT_EQ(runWindowLibrary(Print, folder.path().string(), "", 1, argv, damaged),
              exitstatus::Failed);
    EXPECT_EQ(damaged.str().rfind("talovue : la bibliothèque des fenêtres " + folder.prefix() +
                                      "talovue-print.so ne peut pas être chargée (",
                                  0),
              0u)
        << damaged.str();
    EXPECT_NE(damaged.str().find("Réinstallez TALORA.\n"), std::string::npos);
}
