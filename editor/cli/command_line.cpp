/*
 * Turns the program's arguments into one TaloeditOptions value, whose mode tells the caller what
 * to run. The options are declared first and the arguments parsed against them; then come the
 * general errors, help and version, and last the rules of each mode. Nothing is printed and no
 * file is opened here: help, version and error texts all travel back in the message field. The
 * order of the tests decides which answer wins when several apply.
 */
#include "command_line.h"

#include "question_bank.h"

#include "byte_arguments.h"
#include "french_parser.h"

#include <QCommandLineParser>

namespace talora::editor {

// Returns at the first rule that settles the mode; arguments that match none leave the default,
// the window.
TaloeditOptions parseTaloeditOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "TALOEDIT, l'éditeur des questionnaires (*.QCM) et de leurs barèmes (*.BAR).\n"
        "Sans option, la fenêtre s'ouvre, sur le questionnaire donné s'il y en a un.\n"
        "Les banques de questions de Moodle (GIFT, Aiken, Moodle XML) s'importent et "
        "s'exportent sans fenêtre.\n"
        "Code de sortie : 0 quand tout est fait, 1 quand une question est laissée de côté "
        "ou qu'une erreur est signalée, 2 pour des arguments incorrects."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Affiche cette aide."));
    const QCommandLineOption version(QStringList{"v", "version"},
                                     QStringLiteral("Affiche la version."));
    const QCommandLineOption import(
        "import",
        QStringLiteral("Importe une banque de questions (UTF-8, sinon lue en Windows-1252) ; "
                       "avec --output."),
        QStringLiteral("FICHIER"));
    const QCommandLineOption exportOption(
        "export", QStringLiteral("Exporte un questionnaire ; avec --format."),
        QStringLiteral("NOM.QCM"));
    const QCommandLineOption output(
        "output",
        QStringLiteral("Le questionnaire écrit par --import, ou le fichier écrit par --export "
                       "(la sortie standard sans cette option)."),
        QStringLiteral("FICHIER"));
    const QCommandLineOption format(
        "format",
        QStringLiteral("gift, aiken ou moodle-xml. À l'import, reconnu sinon par l'extension "
                       "(.gift, .xml) ou par le contenu."),
        QStringLiteral("FORMAT"));
    const QCommandLineOption scale(
        "scale",
        QStringLiteral("À l'import, le barème écrit à côté du questionnaire : les coefficients "
                       "des bonnes réponses, des oublis, des mauvaises réponses et des appels "
                       "de l'aide, dans cet ordre, séparés par des virgules (1,-0.5,-1,-0.5)."),
        QStringLiteral("BONNE,OUBLI,MAUVAISE,AIDE"));
    const QCommandLineOption split(
        "split",
        QStringLiteral("À l'import, une banque de plus de 20 questions est écrite en plusieurs "
                       "questionnaires de 20 questions au plus : NOM.QCM, NOM-2.QCM, …, dans "
                       "l'ordre de la banque."));
    // An option added here must also join the list given to repeatedOptionError below, or its
    // repetition goes unchecked.
    parser.addOptions({help, version, import, exportOption, output, format, scale, split});
    parser.addPositionalArgument(QStringLiteral("FICHIER.QCM"),
                                 QStringLiteral("Le questionnaire à ouvrir dans la fenêtre."),
                                 QStringLiteral("[FICHIER.QCM]"));

    TaloeditOptions options;
    // Sets the mode last, over an Import or Export already chosen, and returns a copy of the
    // options. Fields filled before the error keep their values, so a caller must look at the mode
    // first.
    const auto error = [&options](std::string message) {
        options.mode = TaloeditOptions::Mode::Error;
        options.message = std::move(message);
        return options;
    };
    // parse() only reports a failure, where process() would print and end the program itself.
    if (!parser.parse(arguments)) {
        return error(frenchParseError(parser, arguments).toStdString() + ".");
    }
    if (const QString twice = repeatedOptionError(
            parser, {help, version, import, exportOption, output, format, scale, split});
        !twice.isEmpty()) {
        return error(twice.toStdString() + ".");
    }
    // Tested before the rules on combinations, so "--help --import a --export b" still gives the
    // help. An unknown option has already been refused by then.
    if (parser.isSet(help)) {
        options.mode = TaloeditOptions::Mode::Help;
        options.message = frenchHelpText(parser, QStringLiteral("taloedit")).toStdString();
        return options;
    }
    if (parser.isSet(version)) {
        options.mode = TaloeditOptions::Mode::Version;
        // The two literals are joined at compile time, so TALORA_VERSION must be a string literal.
        options.message = "TALOEDIT " TALORA_VERSION;
        return options;
    }
    const QStringList positional = parser.positionalArguments();
    // File names go back to bytes through argumentBytes; the format and the scale are words of the
    // command line and become UTF-8. The scale's text is not checked here: runImport parses it.
    options.output = argumentBytes(parser.value(output));
    options.format = parser.value(format).toStdString();
    options.scale = parser.value(scale).toStdString();
    options.split = parser.isSet(split);
    const bool importing = parser.isSet(import);
    const bool exporting = parser.isSet(exportOption);
    if (importing && exporting) {
        return error("--import et --export ne vont pas ensemble.");
    }
    // Import and export name their file as the option's own value, so they take no loose argument,
    // and the window takes one at most. With "a.QCM b.QCM" the message names b.QCM.
    if (!positional.isEmpty() && (importing || exporting || positional.size() > 1)) {
        return error("argument inattendu : " + argumentBytes(positional.last()));
    }
    // Only a format that was given is checked: an import may do without one, and an export without
    // one is refused further down.
    if (parser.isSet(format) && !bankFormatNamed(options.format)) {
        return error("format inconnu : " + options.format + " (gift, aiken ou moodle-xml).");
    }
    if (importing) {
        options.mode = TaloeditOptions::Mode::Import;
        options.file = argumentBytes(parser.value(import));
        // An import has no default output, unlike an export, for which an empty output means
        // standard output.
        if (options.output.empty()) {
            return error("--import demande --output NOM.QCM.");
        }
        return options;
    }
    if (exporting) {
        options.mode = TaloeditOptions::Mode::Export;
        options.file = argumentBytes(parser.value(exportOption));
        if (options.format.empty()) {
            return error("--export demande --format gift, aiken ou moodle-xml.");
        }
        // When both are present the message names --scale only.
        if (parser.isSet(scale) || parser.isSet(split)) {
            return error(std::string(parser.isSet(scale) ? "--scale" : "--split") +
                         " ne sert qu'à l'import.");
        }
        return options;
    }
    // Neither import nor export was asked for, so these options would have no effect; they are
    // refused instead of being ignored while the window opens.
    if (parser.isSet(output) || parser.isSet(format) || parser.isSet(scale) ||
        parser.isSet(split)) {
        return error("--output, --format, --scale et --split vont avec --import ou --export.");
    }
    if (!positional.isEmpty()) {
        options.file = argumentBytes(positional.front());
    }
    return options;
}

} // namespace talora::editor
