#pragma once
// The SZDD format written a second time, plainly, as the measure the LZ
// expansion layer is held to.
//   normal header: "SZDD" 88 F0 27 33, "A", the missing character, the
//                  length (4 bytes, least significant first): 14 bytes
//   QBasic header: "SZ " 88 F0 27 33 D1, the length: 12 bytes
// Then blocks: a control byte whose bits, lowest first, say for each of the
// next eight items whether it is a literal byte (1) or a reference (0) of two
// bytes b1 b2 into a 4096-byte window of blanks: position b1 | (b2 & F0) << 4,
// length (b2 & 0F) + 3. Writing starts at window position 4096 - 16 (4096 -
// 18 for QBasic). The data ends where the bytes end.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talora::fuzzing {

enum class SzddKind { NotCompressed, BadFormat, Compressed };

struct SzddReference {
    SzddKind kind = SzddKind::NotCompressed;
    std::uint32_t length = 0; // announced
    std::string expanded;     // everything the data gives, not cut at the length
};

inline SzddReference referenceSzdd(std::string_view file) {
    static constexpr std::string_view normal("SZDD\x88\xF0\x27\x33", 8);
    static constexpr std::string_view qbasic("SZ \x88\xF0\x27\x33\xD1", 8);
    SzddReference out;
    std::size_t header = 0;
    std::size_t start = 0;
    if (file.size() >= 8 && file.substr(0, 8) == normal) {
        if (file.size() < 14) {
            return out; // too short for a header: not compressed
        }
        if (file[8] != 'A') {
            out.kind = SzddKind::BadFormat;
            return out;
        }
        header = 14;
        start = 4096 - 16;
    } else if (file.size() >= 8 && file.substr(0, 8) == qbasic) {
        if (file.size() < 12) {
            return out;
        }
        header = 12;
        start = 4096 - 18;
    } else {
        return out;
    }
    out.kind = SzddKind::Compressed;
    for (int i = 0; i < 4; ++i) {
        out.length |= std::uint32_t{static_cast<std::uint8_t>(file[header - 4 + i])} << (8 * i);
    }
    std::array<char, 4096> window;
    window.fill(' ');
    std::size_t at = start;
    std::size_t in = header;
    const auto put = [&](char c) {
        out.expanded += c;
        window[at] = c;
        at = (at + 1) % 4096;
    };
    while (in < file.size()) {
        const auto control = static_cast<std::uint8_t>(file[in++]);
        for (int bit = 0; bit < 8; ++bit) {
            if ((control >> bit) & 1) {
                if (in >= file.size()) {
                    return out;
                }
                put(file[in++]);
            } else {
                if (in + 1 >= file.size()) {
                    return out;
                }
                const auto b1 = static_cast<std::uint8_t>(file[in]);
                const auto b2 = static_cast<std::uint8_t>(file[in + 1]);
                in += 2;
                std::size_t from = b1 | ((b2 & 0xF0u) << 4);
                for (int n = (b2 & 0x0F) + 3; n > 0; --n) {
                    put(window[from]);
                    from = (from + 1) % 4096;
                }
            }
        }
    }
    return out;
}

} // namespace talora::fuzzing
