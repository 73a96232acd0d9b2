/*
 * Checks how the arguments of taloxe become options: the mode, the values that go with it, or a
 * French message when the arguments make no sense. Each check parses a fresh list whose first
 * entry is the program's name, so no state passes from one to the next. Mistakes come back as
 * Mode::Error with a message, and the tests hold the wording, in full or in part.
 */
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
    // The questionnaire is an optional: comparing it with a plain string also fails when it is
    // empty.
    EXPECT_EQ(one.questionnaire, "/c/TALORA/GÉO.QCM");

    const auto help = parseTakerOptions({"taloxe", "--help"});
    EXPECT_EQ(help.mode, Mode::Help);
    for (const char* part : {"Utilisation : taloxe [options] [FICHIER.QCM]",
                             "Options :", "Affiche cette aide.", "Arguments :", "XDG_STATE_HOME"}) {
        // On failure the part sought and the whole help text are printed, as find() alone would
        // not say which was absent.
        EXPECT_NE(help.message.find(part), std::string::npos) << part << "\n" << help.message;
    }
    EXPECT_EQ(help.message.find("Usage:"), std::string::npos);
    // rfind with position 0 can only match at the start, so this asks for a prefix and leaves the
    // version number free.
    EXPECT_EQ(parseTakerOptions({"taloxe", "-v"}).message.rfind("TALOXE ", 0), 0u);

    const auto two = parseTakerOptions({"taloxe", "A.QCM", "B.QCM"});
    EXPECT_EQ(two.mode, Mode::Error);
    EXPECT_EQ(two.message, "un seul questionnaire à la fois.");
    const auto recover = parseTakerOptions({"taloxe", "--recover", "/s/a.journal", "/c/TALORA"});
    EXPECT_EQ(recover.mode, Mode::Recover);
    EXPECT_EQ(recover.journal, "/s/a.journal");
    EXPECT_EQ(recover.folder, "/c/TALORA");
    // The folder after the journal may be left out, and is then empty rather than an error.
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

TEST(TakerCommandLine, AClassSessionAndItsOptions) {
    const auto serve = parseTakerOptions({"taloxe", "--serve", "/c/GÉO.QCM", "--port", "0",
                                          "--listen", "10.0.0.2", "--shuffle", "--no-window"});
    EXPECT_EQ(serve.mode, Mode::Serve);
    EXPECT_EQ(serve.questionnaire, "/c/GÉO.QCM");
    // Port 0 is a valid choice and must not be confused with no port given, which yields 8080
    // below.
    EXPECT_EQ(serve.port, 0);
    EXPECT_EQ(serve.listen, "10.0.0.2");
    EXPECT_TRUE(serve.shuffle);
    EXPECT_TRUE(serve.noWindow);
    const auto plain = parseTakerOptions({"taloxe", "--serve", "A.QCM"});
    EXPECT_EQ(plain.port, 8080);
    EXPECT_FALSE(plain.listen);
    EXPECT_FALSE(plain.noWindow);
    EXPECT_FALSE(plain.shuffle);
    EXPECT_TRUE(parseTakerOptions({"taloxe", "--shuffle", "A.QCM"}).shuffle);
    // Numbers must be plain digits from 0 to 65535: a sign or a trailing blank is refused, even
    // where the rest would fit, as in "+80" and "80 ". The last three rows give an option of the
    // class session without --serve, which is an error and is not silently ignored.
    const std::pair<QStringList, const char*> mistakes[] = {
        {{"taloxe", "--serve", "A.QCM", "--port", "-1"}, "le port « -1 » n'est pas un nombre"},
        {{"taloxe", "--serve", "A.QCM", "--port", "+80"}, "le port « +80 » n'est pas un nombre"},
        {{"taloxe", "--serve", "A.QCM", "--port", "65536"}, "n'est pas un nombre de 0 à 65535"},
        {{"taloxe", "--serve", "A.QCM", "--port", "80 "}, "n'est pas un nombre"},
        {{"taloxe", "--serve", "A.QCM", "B.QCM"}, "--serve prend un seul questionnaire."},
        {{"taloxe", "--port", "80", "A.QCM"}, "--port va avec --serve."},
        {{"taloxe", "--no-window", "A.QCM"}, "--no-window va avec --serve."},
        {{"taloxe", "--listen", "::1"}, "--listen va avec --serve."},
    };
    for (const auto& [arguments, said] : mistakes) {
        const auto options = parseTakerOptions(arguments);
        EXPECT_EQ(options.mode, Mode::Error) << arguments.join(' ').toStdString();
        EXPECT_NE(options.message.find(said), std::string::npos) << options.message;
    }
}
