// The DOS text line reader against the line rules written a second time
// (reference_lines.h), with the file's bytes delivered in chunks of any size
// and a read that may fail anywhere.
//
// Input: one byte for the chunk size, one for where a read fails (0: never),
// one whose bits say before which lines the end is tested, then the file.
#include "dos_text_reader.h"
#include "fuzz_support.h"
#include "reference_lines.h"

using namespace talora;
using namespace talora::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto input = chunkedInput(data, size);
    const std::size_t chunk = input.chunk;
    const std::size_t failAt = input.failAt;
    const std::string& bytes = input.bytes;
    const std::uint8_t askEnd = input.option;

    const auto lines = referenceLines(bytes);
    const std::size_t readable = std::min(bytes.find('\x1a'), bytes.size());
    MemoryFile file(bytes, {chunk, failAt, false});
    DosTextReader reader(file);
    bool failed = false;
    for (std::size_t i = 0; i < lines.size() + 3; ++i) {
        if ((askEnd >> (i % 8)) & 1) {
            const bool atEnd = reader.atEnd();
            if (reader.failed()) {
                FUZZ_CHECK(atEnd);
            } else {
                FUZZ_CHECK(atEnd == (i >= lines.size()));
            }
        }
        const LineResult line = reader.readLine();
        FUZZ_CHECK(line.text.size() <= 255);
        const std::string expected = referenceLine(lines, i);
        if (line.ok) {
            FUZZ_CHECK(!failed);
            FUZZ_CHECK(line.text.view() == expected);
            // Every byte of a line that was read whole was delivered.
            FUZZ_CHECK(i >= lines.size() || lines[i].endOffset <= failAt ||
                       lines[i].endOffset == readable);
        } else {
            if (failed) {
                FUZZ_CHECK(line.text.empty());
            } else {
                FUZZ_CHECK(expected.compare(0, line.text.size(), line.text.view()) == 0);
            }
            failed = true;
            FUZZ_CHECK(reader.failed() && reader.atEnd());
        }
    }
    // Without a failing read the reader gets to the end of the readable text.
    if (failAt > bytes.size()) {
        FUZZ_CHECK(!failed);
    }
    return 0;
}
