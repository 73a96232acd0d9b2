// The code of an answer sheet over any bytes: a QR code may hold anything.
// What is taken for a code must come back the same when written again, and
// hold only what a sheet may (a number in range, a fingerprint of 16 digits,
// a name the files can hold).
#include "sheet_code.h"

#include <cstdlib>

using namespace talora::scanning;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto code = parseCodeText(text);
    if (!code) {
        return 0;
    }
    if (code->sheet < 1 || code->sheet > MaxSheetNumber || code->fingerprint.size() != 16 ||
        code->pupil.size() > 255) {
        std::abort();
    }
    const auto again = parseCodeText(codeText(*code));
    if (!again || !(*again == *code)) {
        std::abort();
    }
    return 0;
}
