/*
 * Puts the help and error texts of QCommandLineParser into French and finds options given twice.
 * It works on Qt's finished English text, by replacing headings and matching sentences, so wording
 * that does not match comes through as Qt wrote it. The two error checks read the results of an
 * earlier parse, and frenchParseError also needs the argument list, program name first.
 */
#include "french_parser.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace talora {
namespace {

// An option as typed: one letter after "-", a word after "--".
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString quoted(const QString& text) {
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

} // namespace

QString frenchHelpText(const QCommandLineParser& parser, const QString& program) {
    QString text = parser.helpText();
    // Qt names the program as it was started, or a placeholder before the
    // application object exists.
    const QString started = QCoreApplication::instance() != nullptr
                                ? QCoreApplication::arguments().value(0)
                                : QStringLiteral("<executable_name>");
    const QString usage = QStringLiteral("Usage: ") + started;
    // Only the start of the text is replaced, the started name with it, so the rest of the usage
    // line stays.
    if (text.startsWith(usage)) {
        text.replace(0, usage.size(), QStringLiteral("Utilisation : ") + program);
    }
    // The line breaks on both sides limit the match to a heading alone on its line.
    text.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nOptions :\n"))
        .replace(QStringLiteral("\nArguments:\n"), QStringLiteral("\nArguments :\n"));
    return text;
}

QString frenchParseError(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.constFirst();
        // By default Qt reads "-verbose" as the letters v, e, r and so on, and reports a single
        // letter as unknown. The argument that holds it is looked up, so that the message shows
        // what was typed and hints at the double dash.
        if (name.size() == 1) {
            for (const QString& argument : arguments.mid(1)) {
                // What follows "--" is a plain argument, not an option.
                if (argument == QLatin1String("--")) {
                    break;
                }
                if (argument.size() > 2 && argument.startsWith(QLatin1Char('-')) &&
                    !argument.startsWith(QLatin1String("--")) && argument.mid(1).contains(name)) {
                    return QStringLiteral("option inconnue : ") + quoted(argument) +
                           QStringLiteral(" (une option longue s'écrit avec « -- »)");
                }
            }
        }
        return QStringLiteral("option inconnue : ") + quoted(dashed(name));
    }
    const QString text = parser.errorText();
    // The patterns are anchored to Qt's whole sentence and capture the option's name; being
    // static, they are compiled once.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const auto m = missing.match(text); m.hasMatch()) {
        return QStringLiteral("il manque la valeur de l'option ") + quoted(m.captured(1));
    }
    if (const auto m = unexpected.match(text); m.hasMatch()) {
        return QStringLiteral("l'option ") + quoted(m.captured(1)) +
               QStringLiteral(" ne prend pas de valeur");
    }
    return text;
}

QString optionGivenTwice(const QString& shown) {
    return QStringLiteral("l'option ") + quoted(shown) + QStringLiteral(" est donnée deux fois");
}

// Only the options passed in are checked. Qt lists a name for each time it was given, and each is
// reduced to its option's last name, so a short and a long form of the same option count as a
// repeat. The result is empty when there is none.
QString repeatedOptionError(const QCommandLineParser& parser,
                            const QList<QCommandLineOption>& options) {
    QStringList seen;
    for (const QString& name : parser.optionNames()) {
        for (const QCommandLineOption& option : options) {
            if (!option.names().contains(name)) {
                continue;
            }
            const QString shown = dashed(option.names().constLast());
            if (seen.contains(shown)) {
                return optionGivenTwice(shown);
            }
            seen << shown;
            // One occurrence must be recorded once: a second entry sharing the name would
            // otherwise pass for a repeat.
            break;
        }
    }
    return {};
}

} // namespace talora
