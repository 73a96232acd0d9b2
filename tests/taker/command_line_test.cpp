#include "taker_command_line.h"

#include <gtest/gtest.h>

using talora::taker::parseTakerOptions;
using Mode = talora::taker::TakerOptions::Mode;

TEST(TakerCommandLine, QuestionnaireHelpVersionAndMistakes) {
    const auto none = parseTakerOptions({"taloxe"});
    EXPECT_EQ(none.mode, Mode::Window);
    EXPECT_FALSE(none.questionnaire);
    const auto one = parseTakerOptions({"taloxe", "/c/TALORA/GÉO.QCM"});
    EXPECT_EQ(one.mode, Mode::Window);
    EXPECT_EQ(one.questionnaire, "/c/TALORA/GÉO.QCM");

    const auto help = parseTakerOptions({"taloxe", "--help"});
    EXPECT_EQ(help.mode, Mode::Help);
    for (const char* part : {"Utilisation : taloxe [options] [FICHIER.QCM]",
                             "Options :", "Affiche cette aide.", "Arguments :", "XDG_STATE_HOME"}) {
        EXPECT_NE(help.message.find(part), std::string::npos) << part << "\n" << help.message;
    }
    EXPECT_EQ(help.message.find("Usage:"), std::string::npos);
    EXPECT_EQ(parseTakerOptions({"taloxe", "-v"}).message.rfind("TALOXE ", 0), 0u);

    const auto two = parseTakerOptions({"taloxe", "A.QCM", "B.QCM"});
    EXPECT_EQ(two.mode, Mode::Error);
    EXPECT_EQ(two.message, "un seul questionnaire à la fois.");
    const auto recover = parseTakerOptions({"taloxe", "--recover", "/s/a.journal", "/c/TALORA"});
    EXPECT_EQ(recover.mode, Mode::Recover);
    EXPECT_EQ(recover.journal, "/s/a.journal");
    EXPECT_EQ(recover.folder, "/c/TALORA");
    EXPECT_EQ(parseTakerOptions({"taloxe", "--recover", "/s/a.journal"}).folder, "");
    EXPECT_FALSE(recover.again);
    EXPECT_TRUE(parseTakerOptions({"taloxe", "--recover", "/s/a.journal", "--again"}).again);
    const auto againAlone = parseTakerOptions({"taloxe", "--again", "A.QCM"});
    EXPECT_EQ(againAlone.mode, Mode::Error);
    EXPECT_EQ(againAlone.message, "--again ne va qu'avec --recover.");
    const auto noJournal = parseTakerOptions({"taloxe", "--recover"});
    EXPECT_EQ(noJournal.mode, Mode::Error);
    EXPECT_EQ(noJournal.message,
              "il manque la valeur de l'option « --recover » (taloxe --help pour l'aide).");
    const auto bad = parseTakerOptions({"taloxe", "--bogus"});
    EXPECT_EQ(bad.mode, Mode::Error);
    EXPECT_EQ(bad.message, "option inconnue : « --bogus » (taloxe --help pour l'aide).");
}
