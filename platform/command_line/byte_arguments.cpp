/*
 * Decodes argument bytes into a QString one UTF-8 sequence at a time, and encodes such a string
 * back to the same bytes.
 */
#include "byte_arguments.h"

#include "ansi.h"

namespace talora {

QString argumentFromBytes(std::string_view bytes) {
    QString out;
    while (!bytes.empty()) {
        char32_t code = 0;
        std::size_t length = utf8SequenceAt(bytes, code);
        if (length == 0) {
            // Byte 0xE9 becomes U+DCE9. Only that byte is consumed, so decoding resumes at the
            // next one.
            out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0])));
            length = 1;
        } else {
            out += QString::fromUcs4(&code, 1);
        }
        bytes.remove_prefix(length);
    }
    return out;
}

std::string argumentBytes(const QString& argument) {
    std::string out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument[i].unicode();
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00); // a lone low surrogate: a byte
            continue;
        }
        qsizetype length = 1;
        // A surrogate pair is converted whole, since half of one has no UTF-8 form. Skipping its
        // low half also keeps a unit between DC80 and DCFF from being taken for a raw byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < argument.size() &&
            argument[i + 1].isLowSurrogate()) {
            length = 2;
        }
        out += argument.mid(i, length).toStdString();
        i += length - 1;
    }
    return out;
}

QStringList argumentsFromBytes(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << argumentFromBytes(argv[i]);
    }
    return arguments;
}

} // namespace talora
