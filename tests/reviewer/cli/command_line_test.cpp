// The reviewer's command line: without a command, one file is the file the
// window opens; more is refused.
#include "command_line.h"

#include <gtest/gtest.h>

using talora::parseTalovueOptions;
using Mode = talora::TalovueOptions::Mode;

TEST(TalovueCommandLine, WindowTakesAtMostOneFile) {
    const struct {
        QStringList arguments;
        Mode mode;
        std::vector<std::string> files;
    } cases[] = {
        {{"talovue"}, Mode::Window, {}},
        {{"talovue", "/c/GEO.QCM"}, Mode::Window, {"/c/GEO.QCM"}},
        {{"talovue", "ALICE.REP"}, Mode::Window, {"ALICE.REP"}},
        {{"talovue", "A.QCM", "B.REP"}, Mode::Error, {"A.QCM", "B.REP"}},
        {{"talovue", "--results", "A.QCM", "B.REP"}, Mode::Results, {"A.QCM", "B.REP"}},
        {{"talovue", "--results", "A.QCM"}, Mode::Error, {"A.QCM"}},
    };
    for (const auto& c : cases) {
        const auto options = parseTalovueOptions(c.arguments);
        EXPECT_EQ(options.mode, c.mode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.files, c.files) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(parseTalovueOptions({"talovue", "A.QCM", "B.QCM"}).message,
              "un seul fichier à ouvrir dans la fenêtre.");
}
