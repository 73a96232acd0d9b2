/*
 * Turns the argument list into one TakerOptions. The parser is first told its options, then the
 * checks run from the most general to the most particular: syntax, repetition, help, version,
 * recover, serve and last the window. A branch that settles the mode fills its fields and returns,
 * so later checks can count on the earlier options being absent. Nothing is printed or thrown
 * here: a bad command line comes back as Mode::Error with a French message. Other fields may
 * already be filled by then, so the mode must be looked at first.
 */
#include "taker_command_line.h"

#include "byte_arguments.h"
#include "french_parser.h"
#include "numbers.h"

#include <QCommandLineParser>

namespace talora::taker {

TakerOptions parseTakerOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "TALOXE, le test des élèves : l'élève écrit son nom, répond aux questions d'un "
        "questionnaire à choix multiples (QCM) et remet son test. Le fichier de réponses (.REP) "
        "est écrit dans le dossier du questionnaire, pour TALOVUE.\n"
        "Sans questionnaire, TALOXE propose de le choisir dans \\TALORA du lecteur C "
        "(TALORA_DRIVES).\n"
        "Chaque action est gardée dans un journal ($XDG_STATE_HOME/talora/taloxe) : un test "
        "interrompu reprend quand le même élève rouvre le même questionnaire.\n"
        "Avec --serve, la séance de la classe est servie aux navigateurs des élèves sur le "
        "réseau de l'établissement : la fenêtre du professeur donne l'adresse et le code."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Affiche cette aide."));
    const QCommandLineOption version(QStringList{"v", "version"},
                                     QStringLiteral("Affiche la version."));
    // The third argument names a value and makes the option take one. The options declared without
    // it (again, shuffle, no-window, help, version) are plain flags.
    const QCommandLineOption recover(
        "recover",
        QStringLiteral("Refait le fichier de réponses d'un test à partir de son JOURNAL, dans le "
                       "dossier du questionnaire ou dans le DOSSIER donné après ; le test compte "
                       "alors comme remis. Le journal est d'abord vérifié (son sceau, puis face "
                       "au questionnaire) ; un journal qui ne tient pas n'est pas pris."),
        QStringLiteral("JOURNAL"));
    const QCommandLineOption again(
        "again", QStringLiteral("Avec --recover : refait aussi la feuille d'un test déjà remis ; "
                                "les outils de la classe verront alors deux feuilles de l'élève."));
    const QCommandLineOption serve(
        "serve",
        QStringLiteral("Sert le QUESTIONNAIRE aux navigateurs des élèves (téléphones, tablettes, "
                       "ordinateurs) sur le réseau de l'établissement ; les fichiers de réponses "
                       "sont écrits dans son dossier."),
        QStringLiteral("QUESTIONNAIRE"));
    const QCommandLineOption port(
        "port",
        QStringLiteral("Le PORT de la séance (8080 sans cette option ; 0 : un port libre)."),
        QStringLiteral("PORT"));
    const QCommandLineOption listen(
        "listen",
        QStringLiteral("N'écoute que sur cette ADRESSE de la machine (sans cette option : ses "
                       "adresses sur le réseau local et 127.0.0.1)."),
        QStringLiteral("ADRESSE"));
    const QCommandLineOption shuffle(
        "shuffle", QStringLiteral("Chaque élève voit les questions et les propositions dans un "
                                  "ordre à lui ; le fichier de réponses garde celui du "
                                  "questionnaire."));
    const QCommandLineOption noWindow(
        "no-window", QStringLiteral("Sans fenêtre : la séance s'écrit sur la sortie standard, une "
                                    "ligne par événement, et finit sur SIGINT ou SIGTERM."));
    // The same list is handed to repeatedOptionError below; an option added here must be added
    // there too, or its repetition goes unchecked.
    parser.addOptions({help, version, recover, again, serve, port, listen, shuffle, noWindow});
    // Qt uses this for the help text only and does not limit how many files are given, hence the
    // counts of files checked in each mode below.
    parser.addPositionalArgument(QStringLiteral("questionnaire"),
                                 QStringLiteral("Le questionnaire à passer (fichier .QCM)."),
                                 QStringLiteral("[FICHIER.QCM]"));
    TakerOptions options;
    // parse() reports a failure by its result, where process() would print a message and end the
    // program by itself.
    if (!parser.parse(arguments)) {
        options.mode = TakerOptions::Mode::Error;
        options.message =
            frenchParseError(parser, arguments).toStdString() + " (taloxe --help pour l'aide).";
        return options;
    }
    // Comes before any option is acted on, so an error found here wins even over --help.
    if (const QString twice = repeatedOptionError(
            parser, {help, version, recover, again, serve, port, listen, shuffle, noWindow});
        !twice.isEmpty()) {
        options.mode = TakerOptions::Mode::Error;
        options.message = twice.toStdString() + " (taloxe --help pour l'aide).";
        return options;
    }
    if (parser.isSet(help)) {
        options.mode = TakerOptions::Mode::Help;
        options.message = frenchHelpText(parser, QStringLiteral("taloxe")).toStdString();
        return options;
    }
    if (parser.isSet(version)) {
        options.mode = TakerOptions::Mode::Version;
        // TALORA_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time.
        options.message = "TALOXE " TALORA_VERSION "\n";
        return options;
    }
    const QStringList files = parser.positionalArguments();
    // Without this check a lone --again would be dropped silently, as only the recover branch
    // reads it.
    if (parser.isSet(again) && !parser.isSet(recover)) {
        options.mode = TakerOptions::Mode::Error;
        options.message = "--again ne va qu'avec --recover.";
        return options;
    }
    if (parser.isSet(recover)) {
        options.mode = TakerOptions::Mode::Recover;
        options.journal = argumentBytes(parser.value(recover));
        options.again = parser.isSet(again);
        // Here a positional argument is the target folder, not a questionnaire. "--recover J A"
        // gives folder A, "--recover J" leaves the folder empty, and "--recover J A B" has two
        // files and is an error.
        if (files.size() > 1) {
            options.mode = TakerOptions::Mode::Error;
            options.message = "--recover prend un journal et au plus un dossier.";
        } else if (!files.isEmpty()) {
            options.folder = argumentBytes(files.front());
        }
        return options;
    }
    // Set before the modes part, because both the served session and the window's pass use it.
    options.shuffle = parser.isSet(shuffle);
    if (parser.isSet(serve)) {
        options.mode = TakerOptions::Mode::Serve;
        options.questionnaire = parser.value(serve).toStdString();
        options.noWindow = parser.isSet(noWindow);
        if (parser.isSet(listen)) {
            options.listen = parser.value(listen).toStdString();
        }
        if (parser.isSet(port)) {
            const std::string text = parser.value(port).toStdString();
            const auto number = parseInteger<int>(text);
            // The range allows 0, the free port of the help text, and refuses 70000. The sign
            // tests refuse spellings whose value would be in range, such as +80 or -0.
            if (!number || number.value < 0 || number.value > 65535 || text.front() == '+' ||
                text.front() == '-') {
                options.mode = TakerOptions::Mode::Error;
                options.message = "le port « " + text + " » n'est pas un nombre de 0 à 65535.";
                return options;
            }
            options.port = number.value;
        }
        // The questionnaire came as the value of --serve, so a single positional argument is
        // already one too many.
        if (!files.isEmpty()) {
            options.mode = TakerOptions::Mode::Error;
            options.message = "--serve prend un seul questionnaire.";
        }
        return options;
    }
    // Reached only without --serve, where these options would have no effect; they are refused
    // rather than ignored. The first one set, in this order, is named in the message. --shuffle is
    // not in the list since it also holds for the window.
    for (const auto* only : {&port, &listen, &noWindow}) {
        if (parser.isSet(*only)) {
            options.mode = TakerOptions::Mode::Error;
            options.message = "--" + only->names().front().toStdString() + " va avec --serve.";
            return options;
        }
    }
    if (files.size() > 1) {
        options.mode = TakerOptions::Mode::Error;
        options.message = "un seul questionnaire à la fois.";
        return options;
    }
    // With no file the questionnaire stays unset and the mode keeps its default, Window, so the
    // caller can tell that none was given.
    if (!files.isEmpty()) {
        options.questionnaire = argumentBytes(files.front());
    }
    return options;
}

} // namespace talora::taker
