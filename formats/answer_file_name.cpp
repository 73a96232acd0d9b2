/*
 * Builds an answer file's name in two steps: answerFileBase reduces the pupil's name to a short
 * base, and answerFileName adds the try number and extension.
 */
#include "answer_file_name.h"

#include "ansi.h"

namespace talora {

std::string answerFileBase(std::string_view ansiName) {
    std::string base;
    for (const char ch : ansiName) {
        const auto c = static_cast<unsigned char>(ch);
        std::string_view add;
        char one = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            one = static_cast<char>(c);
        } else if (c >= 'a' && c <= 'z') {
            one = static_cast<char>(c - 'a' + 'A');
        } else {
            add = plainLetters(c);
        }
        if (one != 0) {
            add = std::string_view(&one, 1);
        }
        for (const char a : add) {
            // The limit is tested per letter, so a pair such as "OE" can be cut after its first.
            if (base.size() < MaxBaseLength) {
                base += a;
            }
        }
    }
    return base.empty() ? std::string("ELEVE") : base;
}

std::string answerFileName(std::string_view base, int n) {
    std::string name(base);
    // The number comes on top of MaxBaseLength; 1 or less adds none.
    if (n > 1) {
        name += std::to_string(n);
    }
    return name + ".REP";
}

} // namespace talora
