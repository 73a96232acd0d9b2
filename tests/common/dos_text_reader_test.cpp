/*
 * Feeds DosTextReader from memory and checks how it cuts bytes into lines: CR ends a line, an LF
 * right after it is swallowed, and Ctrl-Z or the end of the bytes ends the text. MemoryFile sits
 * below the reader and sets the size of each read and the point of failure. readLines joins the
 * two where only the texts matter; the other tests hold the reader themselves to follow atEnd, ok
 * and failed.
 */
#include "dos_text_reader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace talora;

namespace {

// A file in memory that delivers its bytes in chunks and may fail once a
// number of bytes has been delivered.
class MemoryFile final : public ReadableFile {
public:
    explicit MemoryFile(std::string bytes, std::size_t chunk = 4096,
                        std::size_t failAfter = std::string::npos)
        : bytes_(std::move(bytes)), chunk_(chunk), failAfter_(failAfter) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        // The failure lasts: pos_ never moves back, so later reads fail as well.
        if (pos_ >= failAfter_) {
            return std::nullopt;
        }
        // At the end of the bytes this gives 0, the sign for end of file, as distinct from nullopt
        // for a failure.
        std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - pos_});
        // Delivers what lies before the limit first: with chunk 3 and limit 10 the reads give 3,
        // 3, 3 and 1 bytes, then fail. The check above keeps the subtraction from wrapping.
        n = std::min(n, failAfter_ - pos_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
        pos_ += n;
        return n;
    }
    bool close() override { return true; }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t failAfter_;
    std::size_t pos_ = 0;
};

// Asks for count lines without looking at atEnd, so the result also shows what readLine gives past
// the end: empty texts.
std::vector<std::string> readLines(const std::string& bytes, int count, std::size_t chunk = 4096) {
    MemoryFile file(bytes, chunk);
    DosTextReader reader(file);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(reader.readLine().text.str());
    }
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(DosTextReader, LineEndRules) {
    // Some literals are split after \x1A because a hex escape takes in the hex digits that follow
    // it, such as "c" or "b".
    struct Case {
        const char* what;
        std::string bytes;
        Lines expected;
    } cases[] = {
        {"CR LF", "a\r\nb\r\nc\r\n", {"a", "b", "c", ""}},
        {"CR alone", "a\rb\rc\r", {"a", "b", "c", ""}},
        {"LF alone is an ordinary byte", "a\nb\nc\n", {"a\nb\nc\n", "", "", ""}},
        {"LF before CR stays", "a\n\r\nb", {"a\n", "b", "", ""}},
        {"CR CR gives an empty line", "a\r\rb", {"a", "", "b", ""}},
        {"CR LF LF: the second LF opens the next line", "a\r\n\nb\r\n", {"a", "\nb", "", ""}},
        {"no final line end", "a\r\nb", {"a", "b", "", ""}},
        {"Ctrl-Z ends the text",
         "a\r\nb\x1A"
         "c\r\nd\r\n",
         {"a", "b", "", ""}},
        {"Ctrl-Z at a line start",
         "a\r\n\x1A"
         "b\r\n",
         {"a", "", "", ""}},
        {"bytes 0 and 255 are ordinary",
         std::string("x\0\xFFy\r\n", 6),
         {std::string("x\0\xFFy", 4), "", "", ""}},
        {"empty file", "", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readLines(c.bytes, 4), c.expected) << c.what;
        // The same through one-byte reads: buffer refills must not change anything.
        EXPECT_EQ(readLines(c.bytes, 4, 1), c.expected) << c.what << " (1-byte reads)";
    }
}

TEST(DosTextReader, LongLinesKeepTheirFirst255Bytes) {
    const std::string first(300, 'n');
    // The 45 letters past 255 are dropped up to the CR LF, not returned as a line of their own.
    const auto lines = readLines(first + "\r\nsecond\r\n", 2, 7);
    EXPECT_EQ(lines[0], std::string(255, 'n'));
    EXPECT_EQ(lines[1], "second");

    const std::string exact(255, 'e');
    EXPECT_EQ(readLines(exact + "\r\nz", 2), (Lines{exact, "z"}));
}

TEST(DosTextReader, AtEndAfterTheLastLineOrAtCtrlZ) {
    MemoryFile file("a\r\nb\r\n\x1A"
                    "junk");
    DosTextReader reader(file);
    EXPECT_FALSE(reader.atEnd());
    reader.readLine();
    EXPECT_FALSE(reader.atEnd());
    reader.readLine();
    EXPECT_TRUE(reader.atEnd());

    MemoryFile lastWithoutEnd("[PROG\r\n50");
    DosTextReader r2(lastWithoutEnd);
    r2.readLine();
    EXPECT_FALSE(r2.atEnd());
    EXPECT_EQ(r2.readLine().text, "50");
    EXPECT_TRUE(r2.atEnd());
}

TEST(DosTextReader, AReadFailureKeepsWhatWasReadAndStaysFailed) {
    // The text is exactly 10 bytes long, so the read that would report the end of file fails
    // instead. Only ok tells that "sec" may be cut.
    MemoryFile file("first\r\nsec", 3, 10);
    DosTextReader reader(file);
    auto line = reader.readLine();
    EXPECT_TRUE(line.ok);
    EXPECT_EQ(line.text, "first");
    line = reader.readLine();
    EXPECT_FALSE(line.ok);
    EXPECT_EQ(line.text, "sec");
    EXPECT_FALSE(reader.readLine().ok);
    // A failed reader counts as ended, so a loop on atEnd stops; failed() tells the two apart.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.failed());
}
