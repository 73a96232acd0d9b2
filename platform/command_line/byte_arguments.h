#pragma once
// Command-line arguments are bytes, and a file name need not be UTF-8: it is
// opened as given. A byte that is not part of a UTF-8 sequence travels in the
// QString as the lone surrogate U+DC80 + (byte - 0x80), which no valid UTF-8
// text yields, and comes back as that byte. Every program converts its
// arguments so, and its file names back so.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace talora {

QString argumentFromBytes(std::string_view bytes);
std::string argumentBytes(const QString& argument);

// The program's arguments, argv[0] first, each converted so.
QStringList argumentsFromBytes(int argc, char** argv);

} // namespace talora
