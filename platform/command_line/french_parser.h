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

} // namespace talora
