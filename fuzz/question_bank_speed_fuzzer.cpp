// The question-bank import timed: a slow input is a finding. Every step of
// the readers and of the markup's reduction is meant to be linear, so an
// import takes at most a fixed time plus a few microseconds a byte, even
// under the sanitizers; one that takes longer (nested markup, unclosed tags,
// entities) stops the run with its time.
//
// Input: one byte choosing the format (its value modulo 3: GIFT, Aiken,
// Moodle XML), then the file.
#include "question_bank.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace talora::editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const auto format = static_cast<BankFormat>(data[0] % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto start = std::chrono::steady_clock::now();
    const BankImport r = importQuestionBank(bytes, format, true);
    const auto took = std::chrono::steady_clock::now() - start;
    // 100 KB: well under a second.
    const auto budget = std::chrono::milliseconds(300) + std::chrono::microseconds(6) * size;
    if (took > budget) {
        std::fprintf(stderr, "import lent : %lld ms pour %zu octets (au plus %lld ms)\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                     size,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(budget).count()));
        std::abort();
    }
    (void)r;
    return 0;
}
