/*
 * Every byte passes through peek, which refills the buffer and decides where the text ends; take
 * then moves past it. readLine builds its lines from this pair, while atEnd only peeks and so
 * loses no byte. Once ended_ is set, peek stays at -1.
 */
#include "dos_text_reader.h"

namespace talora {
namespace {
constexpr int CR = 13;
constexpr int LF = 10;
constexpr int CtrlZ = 26;
} // namespace

int DosTextReader::peek() {
    if (ended_) {
        return -1;
    }
    if (pos_ == len_) {
        const auto n = file_.read(buffer_);
        if (!n) {
            failed_ = true;
            ended_ = true;
            return -1;
        }
        pos_ = 0;
        len_ = *n;
        if (len_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    // Tested only once a further byte is there, so a file of exactly limit_ bytes ends normally.
    if (taken_ >= limit_) {
        overLimit_ = true;
        ended_ = true;
        return -1;
    }
    const int byte = buffer_[pos_];
    if (byte == CtrlZ) {
        ended_ = true;
        return -1;
    }
    return byte;
}

LineResult DosTextReader::readLine() {
    LineResult line;
    for (int byte = peek(); byte != -1; byte = peek()) {
        take();
        if (byte == CR) {
            if (peek() == LF) {
                take();
            }
            break;
        }
        if (line.text.size() == 255) {
            line.cut = true; // bytes past 255 are dropped
        } else {
            line.text += static_cast<char>(byte);
        }
    }
    line.ok = !failed_;
    return line;
}

bool DosTextReader::atEnd() {
    return peek() == -1;
}

} // namespace talora
