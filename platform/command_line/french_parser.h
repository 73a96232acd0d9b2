#pragma once
// Qt's command-line parser words its help and its parsing errors in English
// whatever the locale (the programs' command lines run with no translator).
// These give them in French, with the program's own name.

#include <QCommandLineParser>
#include <QString>

namespace talora {

// The parser's help, its "Usage:" line naming `program` (not the path the
// program was started from), its headings in French.
QString frenchHelpText(const QCommandLineParser& parser, const QString& program);

// The parser's error after a failed parse of `arguments`, without a final
// full stop: "option inconnue : « --x »", "il manque la valeur de l'option
// « --x »", "l'option « --x » ne prend pas de valeur"; any other text as Qt
// gave it. A long option typed with one dash ("-install"), which Qt reads
// as letters, is named as typed.
QString frenchParseError(const QCommandLineParser& parser, const QStringList& arguments);

// After a successful parse, the first of `options` given twice (under any of
// its names), without a final full stop: "l'option « --x » est donnée deux
// fois"; empty when none is. A value given twice is a mistake to say, not one
// of the two to take in silence.
QString repeatedOptionError(const QCommandLineParser& parser,
                            const QList<QCommandLineOption>& options);

// The same words, for a program that checks its arguments itself: `shown` is
// the option as named to the user ("--x").
QString optionGivenTwice(const QString& shown);

} // namespace talora
