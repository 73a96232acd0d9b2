/*
 * Turns the program's arguments into one TalovueOptions value, without printing or exiting itself.
 * A first scan in optionError refuses malformed, unknown or repeated options with French messages;
 * Qt's parser then reads the values, and a chain of checks tests which options, values and file
 * counts go together. Help, version and errors travel back the same way, as a mode with its text
 * in message, so a caller must look at mode before using the other fields. The scan and the parser
 * work from the same option list, and the order of the checks decides which message is given when
 * several things are wrong.
 */
#include "command_line.h"

#include "ansi.h"
#include "numbers.h"
#include "terminal_text.h"

#include "byte_arguments.h"
#include "french_parser.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace talora {

namespace {

// What is wrong with the options of arguments, in French; empty when nothing
// is (Qt's parser, which runs next, speaks English). A name that starts with
// "-" is read as options unless it comes after "--": say so.
std::string optionError(const QStringList& arguments, const QList<QCommandLineOption>& known) {
    // Holds the names already met, in the single spelling built below, so that two names of one
    // option count as the same.
    QStringList seen;
    // Starts at 1 because the first argument is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Everything after "--" is a file name, even when it starts with "-", so the scan ends
        // here.
        if (arg == QLatin1String("--")) {
            break;
        }
        // A lone "-" and words without a leading dash are positional; how many of them are allowed
        // is checked later by parseTalovueOptions.
        if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
            continue;
        }
        const bool isLong = arg.startsWith(QLatin1String("--"));
        // A long option is cut at "=", so "--copies=5" gives "copies". A short one keeps
        // everything after its dash, so "-help" gives "help" and cannot match below.
        const QString name = isLong ? arg.mid(2).section(QLatin1Char('='), 0, 0) : arg.mid(1);
        const QCommandLineOption* option = nullptr;
        for (const auto& candidate : known) {
            // The dashes must suit the length of the name: "-h" and "--help" match, while "--h"
            // and "-help" do not. Qt's parser would by default read "-help" as the short options
            // h, e, l and p.
            if (candidate.names().contains(name) && (isLong ? name.size() > 1 : name.size() == 1)) {
                option = &candidate;
            }
        }
        // A dot suggests a file name: "--summry" is reported as an unknown option, but "--geo.qcm"
        // goes on to the message that explains "--".
        if (option == nullptr && isLong && !name.contains(QLatin1Char('.'))) {
            return "option inconnue : « " + argumentBytes(arg) + " » (talovue --help les liste).";
        }
        // Reached by an unmatched single-dash word or a name with a dot. Past this test option is
        // not null, which the code below relies on.
        if (option == nullptr) {
            return "« " + argumentBytes(arg) +
                   " » n'est pas une option. Un nom de fichier qui commence par « - » se donne "
                   "après « -- », par exemple : talovue --results GEO.QCM -- " +
                   argumentBytes(arg) + ".";
        }
        // The last name stands for the option, so help declared as "h" then "help" is always shown
        // as "--help". The long name must therefore stay last in such a list.
        const QString shown =
            (option->names().constLast().size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) +
            option->names().constLast();
        // Qt's parser would accept the repetition, and value() would return the last value given.
        // Here "-h --help" is refused too, since both are shown as "--help".
        if (seen.contains(shown)) {
            return optionGivenTwice(shown).toStdString() + ".";
        }
        seen << shown;
        // A non-empty value name marks an option that takes a value. "--copies=5" carries its own;
        // "--copies 5" uses the next argument, which must exist.
        if (!option->valueName().isEmpty() && !arg.contains(QLatin1Char('='))) {
            if (i + 1 >= arguments.size()) {
                return "il manque la valeur de l'option « " + shown.toStdString() + " ».";
            }
            // Without this step a value that starts with "-" would be examined as an option on the
            // next turn. For "--output -x.pdf", i moves onto "-x.pdf" and the loop then passes it.
            ++i; // its value, whatever it looks like
        }
    }
    return {};
}

} // namespace

// Builds the options, then stops at the first of these that applies: a scan error, a parse error,
// help, version. Otherwise it copies all values and checks how they combine. With neither a
// command nor an error the mode stays Window.
TalovueOptions parseTalovueOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("TALOVUE, la visualisation des réponses aux questionnaires à choix "
                       "multiples. Sans option, la fenêtre s'ouvre."));
    // Declared like the other options so that optionError knows them; their texts are returned in
    // message, to be shown by the caller.
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Affiche cette aide."));
    const QCommandLineOption version(QStringList{"v", "version"},
                                     QStringLiteral("Affiche la version."));
    // The commands have no value name, so they are plain flags and their files arrive as
    // positional arguments. "--results GEO.QCM A.REP" and "GEO.QCM A.REP --results" therefore give
    // the same result.
    const QCommandLineOption results(
        "results", QStringLiteral("Affiche les résultats d'un élève : FICHIER.QCM REPONSE.REP."));
    const QCommandLineOption show(
        "show",
        QStringLiteral("Affiche la feuille d'un élève en texte : FICHIER.QCM REPONSE.REP."));
    const QCommandLineOption print(
        "print", QStringLiteral("Imprime la correction d'un élève : FICHIER.QCM REPONSE.REP."));
    const QCommandLineOption printAll(
        "print-all", QStringLiteral("Imprime la correction de tous les élèves : FICHIER.QCM."));
    const QCommandLineOption summary("summary",
                                     QStringLiteral("Liste les notes de la classe : FICHIER.QCM."));
    const QCommandLineOption stats(
        "stats", QStringLiteral("Analyse les questions pour la classe : FICHIER.QCM."));
    const QCommandLineOption answers(
        "answers",
        QStringLiteral(
            "Liste les cases cochées par chaque élève à chaque question : FICHIER.QCM."));
    const QCommandLineOption exportWorkbook(
        "export", QStringLiteral("Enregistre les résultats de la classe dans un classeur (.xlsx) : "
                                 "FICHIER.QCM --output CLASSEUR.xlsx."));
    const QCommandLineOption output(
        "output",
        QStringLiteral("Le classeur de --export, le PDF de --answer-sheets ou de "
                       "--question-paper, le dossier des fichiers de réponses de --read-scans "
                       "(celui du questionnaire par défaut)."),
        QStringLiteral("FICHIER"));
    const QCommandLineOption answerSheets(
        "answer-sheets",
        QStringLiteral("Écrit les feuilles réponses, une par élève de la liste de classe ou "
                       "--copies N numérotées : FICHIER.QCM --output FEUILLES.pdf."));
    const QCommandLineOption questionPaper(
        "question-paper",
        QStringLiteral("Écrit le sujet pour les élèves : FICHIER.QCM --output SUJET.pdf."));
    const QCommandLineOption readScans(
        "read-scans", QStringLiteral("Lit des feuilles réponses scannées (PDF, PNG, JPEG, TIFF) "
                                     "et écrit leurs fichiers de réponses : FICHIER.QCM "
                                     "SCAN..."));
    const QCommandLineOption copies(
        "copies", QStringLiteral("Nombre de feuilles numérotées, sans liste de classe."),
        QStringLiteral("N"));
    // The last argument is a default: value() returns "a4" when the option is absent, while
    // isSet() stays false. The checks below depend on that difference to tell a chosen paper from
    // the default one.
    const QCommandLineOption paper("paper",
                                   QStringLiteral("Papier : a4 ou letter (a4 par défaut)."),
                                   QStringLiteral("PAPIER"), QStringLiteral("a4"));
    const QCommandLineOption layout(
        "layout", QStringLiteral("Écrit aussi la disposition des feuilles (JSON, en points)."),
        QStringLiteral("DISPOSITION.json"));
    const QCommandLineOption uncertain(
        "uncertain",
        QStringLiteral("Les cases incertaines : ticked (cochées), empty (vides) ou ask (la "
                       "feuille n'est pas écrite, par défaut)."),
        QStringLiteral("DECISION"), QStringLiteral("ask"));
    const QCommandLineOption classList(
        "class-list",
        QStringLiteral("Liste de classe, un élève par ligne (CLASSE.TXT à côté du questionnaire "
                       "par défaut) : les absents et les noms inconnus."),
        QStringLiteral("FICHIER"));
    const QCommandLineOption printer(
        "printer",
        QStringLiteral("Imprimante : default, printer:NOM[:COPIES] (l'imprimante de ce nom), "
                       "pdf:DOSSIER (un PDF par élève), pdffile:FICHIER "
                       "(toute la classe dans un seul PDF, chaque élève sur une nouvelle page) "
                       "ou trace:FICHIER[:LxH] (default par défaut)."),
        QStringLiteral("SPEC"), QStringLiteral("default"));
    const QCommandLineOption reportScaleMark(
        "report-scale-mark",
        QStringLiteral("Avec --print ou --print-all : ajoute au rapport la note du barème "
                       "(quand le questionnaire a un barème)."));
    const QCommandLineOption format("format", QStringLiteral("Format : text ou csv."),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    // An option missing from this list is refused as unknown by the scan and by Qt's parser. A new
    // command also needs a row in commands below, or setting it would not change the mode.
    const QList<QCommandLineOption> known{
        help,    version,         results, show,           print,         printAll,
        summary, stats,           answers, exportWorkbook, output,        classList,
        printer, reportScaleMark, format,  answerSheets,   questionPaper, readScans,
        copies,  paper,           layout,  uncertain};
    parser.addOptions(known);
    parser.addPositionalArgument(
        QStringLiteral("fichiers"),
        QStringLiteral("Le questionnaire, puis le fichier de réponses. Sans commande, un "
                       "questionnaire ou un fichier de réponses à ouvrir dans la fenêtre."));

    TalovueOptions options;
    // Runs before parse() so that its French messages win. It also comes before help: "--help
    // --foo" reports the unknown option.
    const std::string wrong = optionError(arguments, known);
    if (!wrong.empty()) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = wrong;
        return options;
    }
    // parse() returns false on an error, where process() would print its own message and end the
    // program. It still catches what the scan lets through, such as a value given to a flag,
    // "--summary=x".
    if (!parser.parse(arguments)) {
        options.mode = TalovueOptions::Mode::Error;
        options.message =
            argumentBytes(frenchParseError(parser, arguments)) + " (voir talovue --help).";
        return options;
    }
    // Help, then version, come before the command checks, so "--summary --help" works without a
    // questionnaire.
    if (parser.isSet(help)) {
        options.mode = TalovueOptions::Mode::Help;
        options.message = frenchHelpText(parser, QStringLiteral("talovue")).toStdString();
        return options;
    }
    if (parser.isSet(version)) {
        options.mode = TalovueOptions::Mode::Version;
        options.message = "TALOVUE " TALORA_VERSION;
        return options;
    }
    // Ties a command's flag to its mode and to the files it needs; the pointers refer to the local
    // options above, so the table cannot outlive this call.
    struct Command {
        const QCommandLineOption* option;
        TalovueOptions::Mode mode;
        // A positive number is the exact count of files; a negative one is a minimum, so -2 means
        // two or more.
        int files;
    };
    const Command commands[] = {{&results, TalovueOptions::Mode::Results, 2},
                                {&show, TalovueOptions::Mode::Show, 2},
                                {&print, TalovueOptions::Mode::Print, 2},
                                {&printAll, TalovueOptions::Mode::PrintAll, 1},
                                {&summary, TalovueOptions::Mode::Summary, 1},
                                {&stats, TalovueOptions::Mode::Stats, 1},
                                {&answers, TalovueOptions::Mode::Answers, 1},
                                {&exportWorkbook, TalovueOptions::Mode::Export, 1},
                                {&answerSheets, TalovueOptions::Mode::AnswerSheets, 1},
                                {&questionPaper, TalovueOptions::Mode::QuestionPaper, 1},
                                {&readScans, TalovueOptions::Mode::ReadScans, -2}};
    // chosen counts the commands given. When there are several, mode and wanted hold those of the
    // last matching row, which does no harm because the check on chosen comes first and turns the
    // result into an error.
    int chosen = 0;
    int wanted = 0;
    for (const auto& c : commands) {
        if (parser.isSet(*c.option)) {
            ++chosen;
            options.mode = c.mode;
            wanted = c.files;
        }
    }
    for (const auto& f : parser.positionalArguments()) {
        options.files.push_back(argumentBytes(f));
    }
    // Values are copied even if a check below fails, so an Error result can still hold them.
    // Absent options give their declared default, or an empty string when they have none.
    options.printer = argumentBytes(parser.value(printer));
    options.format = argumentBytes(parser.value(format));
    options.output = argumentBytes(parser.value(output));
    options.classList = argumentBytes(parser.value(classList));
    options.reportScaleMark = parser.isSet(reportScaleMark);
    options.paper = argumentBytes(parser.value(paper));
    options.layout = argumentBytes(parser.value(layout));
    options.uncertain = argumentBytes(parser.value(uncertain));
    // The checks overwrite options.mode with Error; this copy and the flags derived from it keep
    // the command that was asked for.
    const auto mode = options.mode;
    const bool sheets = mode == TalovueOptions::Mode::AnswerSheets;
    const bool printsPaper = sheets || mode == TalovueOptions::Mode::QuestionPaper;
    const bool writesOutput = printsPaper || mode == TalovueOptions::Mode::Export;
    // 0 stays for "not given" and -1 stands for any unusable value. "--copies 12" gives 12, while
    // "--copies 0", "--copies 10000" and "--copies abc" all give -1 and are refused below.
    if (parser.isSet(copies)) {
        const auto n = parseInteger<int>(argumentBytes(parser.value(copies)));
        options.copies = n.ok() && n.value >= 1 && n.value <= 9999 ? n.value : -1;
    }
    const int files = static_cast<int>(options.files.size());
    // One branch at most runs, so the earliest failing check gives the message. The number of
    // commands and files comes first, because the later checks assume a single, complete command.
    if (chosen > 1) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "une seule commande à la fois.";
    } else if (chosen == 1 && wanted < 0 && files < -wanted) {
        // For --read-scans wanted is -2: GEO.QCM alone gives 1 < 2 and fails, and GEO.QCM with two
        // scans gives 3 and passes.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "il faut un questionnaire et au moins un fichier scanné.";
    } else if (chosen == 1 && wanted > 0 && files != wanted) {
        // An exact count is needed, so a surplus file is refused as well as a missing one:
        // "--summary GEO.QCM A.REP" has 2 files where 1 is wanted.
        options.mode = TalovueOptions::Mode::Error;
        options.message = wanted == 2 ? "il faut un questionnaire et un fichier de réponses."
                                      : "il faut un questionnaire.";
    } else if (chosen == 0 && options.files.size() > 1) {
        // Without a command, no file or a single one is accepted for the window.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "un seul fichier à ouvrir dans la fenêtre.";
    } else if (!options.classList.empty() && options.mode != TalovueOptions::Mode::Summary &&
               options.mode != TalovueOptions::Mode::Answers &&
               options.mode != TalovueOptions::Mode::Export && !sheets) {
        // An empty class list counts as not given, which leaves the commands free to look for
        // CLASSE.TXT.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--class-list va avec --summary, --answers, --export ou --answer-sheets.";
    } else if (options.reportScaleMark && options.mode != TalovueOptions::Mode::Print &&
               options.mode != TalovueOptions::Mode::PrintAll) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--report-scale-mark va avec --print ou --print-all.";
    } else if (!options.output.empty() && !writesOutput &&
               options.mode != TalovueOptions::Mode::ReadScans) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--output va avec --export, --answer-sheets, --question-paper ou "
                          "--read-scans.";
    } else if (options.mode == TalovueOptions::Mode::Export && options.output.empty()) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "il faut le classeur à écrire : --output CLASSEUR.xlsx.";
    } else if (printsPaper && options.output.empty()) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "il faut le PDF à écrire : --output FICHIER.pdf.";
    } else if (parser.isSet(copies) && !sheets) {
        // Tested before the value, so "--summary --copies 0" is told about the wrong command and
        // not about the number.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--copies va avec --answer-sheets.";
    } else if (options.copies < 0) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--copies veut un nombre de feuilles de 1 à 9999.";
    } else if (options.copies > 0 && !options.classList.empty()) {
        // Each of the two decides how many sheets there are: a number, or one per pupil of the
        // list.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--copies ou --class-list, pas les deux.";
    } else if (parser.isSet(paper) && !printsPaper) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--paper va avec --answer-sheets ou --question-paper.";
    } else if (options.paper != "a4" && options.paper != "letter") {
        // Here the paper is either the default or was given with a command that prints, so the
        // name can be judged by itself. It is compared exactly: "A4" is refused.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "papier inconnu : " + options.paper + " (a4 ou letter).";
    } else if (!options.layout.empty() && !sheets) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--layout va avec --answer-sheets.";
    } else if (parser.isSet(uncertain) && mode != TalovueOptions::Mode::ReadScans) {
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--uncertain va avec --read-scans.";
    } else if (options.uncertain != "ask" && options.uncertain != "ticked" &&
               options.uncertain != "empty") {
        // As with the paper, the default "ask" passes, so only a value really given can fail.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "--uncertain veut ticked, empty ou ask.";
    } else if (options.format != "text" && options.format != "csv") {
        // The format is checked whatever the command; the default "text" lets through those that
        // were given none.
        options.mode = TalovueOptions::Mode::Error;
        options.message = "format inconnu : " + options.format;
    }
    return options;
}

} // namespace talora
