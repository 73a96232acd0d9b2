/*
 * Keeps a pupil's pass as a text file that grows by one line per action, and rebuilds the pass by
 * replaying those lines. In a sealed journal each line ends in a digest computed from the line and
 * the digest before it, with a key kept in a file of its own, so a changed line no longer matches.
 * JournalFile::create writes key and header, write extends the chain from lastDigest_, and reopen
 * takes it up again after checking it. Reading goes through readWhole, readJournalKey and
 * parseJournal, which strips and checks the digests before applyAction replays each action.
 * OpenSSL is loaded at its first use.
 */
#include "journal.h"

#include "answer_file.h"
#include "host_io.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora::taker {

namespace {

constexpr std::string_view Magic = "TALOXE-JOURNAL 1";
// First line of the sealed form. Headers are built with Magic, and sealedJournal puts this in its
// place.
constexpr std::string_view SealedMagic = "TALOXE-JOURNAL 2";
// HMAC-SHA256 gives 32 bytes, so 64 hex digits. The fixed width lets parseJournal cut the digest
// off from the end of a line.
constexpr std::size_t DigestDigits = 64;
constexpr std::string_view KeyFolder = ".keys";
constexpr std::string_view KeyMagic = "TALOXE-KEY 1";

// The whole text must be the number: "12x" fails because reading stops before the x, and an empty
// text or a value too large for T fails as well.
template <typename T> std::optional<T> numberOf(std::string_view text, int base = 10) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Splits "word rest" at the first blank.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
    const auto blank = line.find(' ');
    // A word alone has an empty rest, which the callers then refuse as a number or accept as an
    // empty list or hex string.
    if (blank == std::string_view::npos) {
        return {line, {}};
    }
    return {line.substr(0, blank), line.substr(blank + 1)};
}

// Always 16 digits, filled from the last one backwards: 0x1f gives fourteen zeros, then 1f.
// parseJournal refuses a content hash of another length.
std::string hex16(std::uint64_t value) {
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    return text;
}

// An empty file gives an empty string; nullopt means that it could not be opened or read to its
// end.
std::optional<std::string> readWhole(const std::string& path) {
    const int fd = hostio::openRegularForReading(path);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = hostio::readSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (std::size_t{16} << 20)) {
            break; // no journal grows this large; read what a pass could hold
        }
    }
    ::close(fd);
    return text;
}

// OpenSSL's functions that the journal uses, loaded by the library's soname
// the first time a line is sealed or checked or a key made (the pupil's
// window comes up without the library); nullptr when it cannot be loaded:
// then no line is sealed nor read as sealed, and the journal says it does
// not work.
struct Crypto {
    // decltype takes the signatures from OpenSSL's headers without calling the functions, so the
    // program needs no link to the library.
    decltype(&::HMAC) HMAC = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
};

const Crypto* crypto() {
    // Runs once, at the first call, and the result stays for the whole run: a failed load is not
    // tried again, and the pointer returned stays valid.
    static const std::optional<Crypto> loaded = []() -> std::optional<Crypto> {
        // RTLD_NOW resolves the library's symbols at once, so a library that cannot work fails
        // here and not at a later call.
        void* library = ::dlopen(TALORA_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return std::nullopt;
        }
        Crypto functions;
        functions.HMAC = reinterpret_cast<decltype(&::HMAC)>(::dlsym(library, "HMAC"));
        functions.EVP_sha256 =
            reinterpret_cast<decltype(&::EVP_sha256)>(::dlsym(library, "EVP_sha256"));
        functions.CRYPTO_memcmp =
            reinterpret_cast<decltype(&::CRYPTO_memcmp)>(::dlsym(library, "CRYPTO_memcmp"));
        functions.RAND_bytes =
            reinterpret_cast<decltype(&::RAND_bytes)>(::dlsym(library, "RAND_bytes"));
        // All four or nothing: callers test only the pointer from crypto(), never the single
        // functions.
        if (!functions.HMAC || !functions.EVP_sha256 || !functions.CRYPTO_memcmp ||
            !functions.RAND_bytes) {
            return std::nullopt;
        }
        return functions; // left loaded for the rest of the run
    }();
    return loaded ? &*loaded : nullptr;
}

// The digest that seals a line: HMAC-SHA256 of the previous line's digest,
// an LF and the line, in hex.
std::string lineDigest(const JournalKey& key, std::string_view previous, std::string_view line) {
    const Crypto* openssl = crypto();
    if (openssl == nullptr) {
        return {}; // matches no digest of a line
    }
    // For the first line previous is empty, so the message starts with the LF. Chaining the digest
    // in ties a line to its place: moved, removed or inserted lines change what the next digest is
    // computed from.
    std::string message(previous);
    message += '\n';
    message += line;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (openssl->HMAC(openssl->EVP_sha256(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                      digest.data(), &size) == nullptr) {
        return {}; // matches no digest of a line
    }
    return toHex(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

// The sizes are compared first because CRYPTO_memcmp reads the same count of bytes from both.
// Empty digests never match, otherwise the empty result of a failed lineDigest could pass for a
// digest.
bool sameDigest(std::string_view a, std::string_view b) {
    const Crypto* openssl = crypto();
    return openssl != nullptr && a.size() == b.size() && !a.empty() &&
           openssl->CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The views point into the caller's text, which must outlive them. "a\nb\nc" gives a and b.
std::vector<std::string_view> wholeLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            break; // a line cut by a crash is not read
        }
        lines.push_back(text.substr(0, lf));
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// For "/a.journal" this is empty, which is right for callers that add "/" themselves; a bare name
// gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new key, at random, in a new key file for the journal.
std::optional<JournalKey> makeJournalKey(const std::string& journalPath) {
    JournalKey key{};
    const Crypto* openssl = crypto();
    // RAND_bytes returns 1 on success only. The key is handed out once it is in its file, so no
    // line is sealed with a key that was not stored.
    if (openssl == nullptr || openssl->RAND_bytes(key.data(), static_cast<int>(key.size())) != 1 ||
        !writeJournalKey(journalPath, key)) {
        return std::nullopt;
    }
    return key;
}

// Replays one line, already without its digest, on the pass. Each branch checks everything before
// it changes the pass, so a refused line leaves it untouched. Questions are counted from 1 in the
// journal and from 0 in the pass, and a later line replaces what an earlier one of its kind set.
bool applyAction(JournaledPass& pass, std::string_view line, std::size_t lineNumber) {
    const auto [word, rest] = splitWord(line);
    if (word == "set") {
        // "set 3 66" puts 66 into answers[2]; question 0 or a byte of 256 is refused.
        const auto [q, b] = splitWord(rest);
        const auto question = numberOf<std::size_t>(q);
        const auto byte = numberOf<unsigned>(b);
        if (!question || !byte || *question < 1 || *question > pass.questionCount || *byte > 255) {
            return false;
        }
        pass.answers[*question - 1] = static_cast<std::uint8_t>(*byte);
    } else if (word == "at") {
        const auto question = numberOf<std::size_t>(rest);
        if (!question || *question < 1 || *question > pass.questionCount) {
            return false;
        }
        pass.current = *question - 1;
    } else if (word == "help") {
        const auto calls = numberOf<int>(rest);
        if (!calls || *calls < 0) {
            return false;
        }
        // One call at a time: each line counts one more than the one before.
        if (*calls != pass.helpCalls + 1 && pass.helpOutOfStepLine == 0) {
            // Only the first such line is kept, 0 meaning none so far. After "help 1", "help 3" is
            // out of step since 2 was due; the count then goes on from 3.
            pass.helpOutOfStepLine = lineNumber;
        }
        pass.helpCalls = *calls;
    } else if (word == "end") {
        // The time is parsed only to check it; the pass keeps the text as written.
        if (!parseSheetTime(rest)) {
            return false;
        }
        pass.endText = std::string(rest);
    } else if (word == "order") {
        // The order must name every question exactly once: seen refuses repeats, the size check
        // below refuses omissions. With 3 questions, "order 2 3 1" becomes 1, 2, 0, while "order 2
        // 3" is refused.
        std::vector<std::size_t> order;
        std::vector<bool> seen(pass.questionCount, false);
        for (std::string_view left = rest; !left.empty();) {
            const auto [n, more] = splitWord(left);
            const auto question = numberOf<std::size_t>(n);
            if (!question || *question < 1 || *question > pass.questionCount ||
                seen[*question - 1]) {
                return false;
            }
            seen[*question - 1] = true;
            order.push_back(*question - 1);
            left = more;
        }
        if (order.size() != pass.questionCount) {
            return false;
        }
        pass.questionOrder = std::move(order);
    } else if (word == "proposals") {
        const auto [q, slotsText] = splitWord(rest);
        const auto question = numberOf<std::size_t>(q);
        if (!question || *question < 1 || *question > pass.questionCount) {
            return false;
        }
        std::vector<int> slots;
        // One bit per slot from 1 to 8. After slots 3 and 1, used is 101 in binary, and a second 3
        // would find its bit set. Unlike questions, slots stay counted from 1.
        unsigned used = 0;
        for (std::string_view left = slotsText; !left.empty();) {
            const auto [n, more] = splitWord(left);
            const auto slot = numberOf<int>(n);
            if (!slot || *slot < 1 || *slot > 8 || (used >> (*slot - 1) & 1) != 0) {
                return false;
            }
            used |= 1u << (*slot - 1);
            slots.push_back(*slot);
            left = more;
        }
        // Gives every question an entry, so the index below is valid; questions without a
        // proposals line keep an empty one.
        pass.proposalOrders.resize(pass.questionCount);
        pass.proposalOrders[*question - 1] = std::move(slots);
    } else if (word == "written") {
        auto name = fromHex(rest);
        if (!name) {
            return false;
        }
        pass.writtenFile = std::move(*name);
    } else {
        return false;
    }
    return true;
}

} // namespace

// The 64-bit FNV-1a hash. The cast to unsigned matters where char is signed: a byte such as 0xE9
// would otherwise be sign-extended and flip the high bits too.
std::uint64_t contentHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string toHex(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F could be negative and index before the digits.
        const auto b = static_cast<unsigned char>(c);
        text += "0123456789abcdef"[b >> 4];
        text += "0123456789abcdef"[b & 0xF];
    }
    return text;
}

// An odd length or a character that is no hex digit fails, but an empty text is valid and gives an
// empty string, so callers must test the optional and not the length.
std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto b = numberOf<unsigned>(hex.substr(i, 2), 16);
        if (!b || hex[i] == '+' || hex[i] == '-') {
            return std::nullopt;
        }
        bytes += static_cast<char>(*b);
    }
    return bytes;
}

// Six lines, in the order in which parseJournal expects them. Path and name are in hex so that a
// blank or an LF in them cannot upset the line format.
std::string journalHeader(const JournaledPass& pass) {
    std::string text(Magic);
    text += "\nquestionnaire " + toHex(pass.questionnairePath);
    text += "\ncontent " + hex16(pass.contentHash);
    text += "\nquestions " + std::to_string(pass.questionCount);
    text += "\npupil " + toHex(pass.pupilName);
    text += "\nstart " + pass.startText + "\n";
    return text;
}

// Gives nullopt when the header cannot be read, or when a sealed journal without its key has a
// line with no digest. A broken chain or a senseless action does not stop the reading: it is noted
// in seal, brokenLine and nonsenseLines for the caller to judge.
std::optional<JournaledPass> parseJournal(std::string_view text,
                                          const std::optional<JournalKey>& key) {
    std::vector<std::string_view> lines = wholeLines(text);
    if (lines.empty()) {
        return std::nullopt;
    }
    // A sealed journal: each line's digest taken off, the chain checked.
    JournalSeal seal = JournalSeal::Unsealed;
    std::size_t brokenLine = 0;
    // The blank belongs to the test: a sealed first line always has a digest after the magic.
    if (lines[0].starts_with(std::string(SealedMagic) + " ")) {
        // Without the key the digests are still cut off, so the pass can be read, but none of them
        // is checked.
        seal = key ? JournalSeal::Sealed : JournalSeal::KeyMissing;
        std::string previous;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            // For "at 3", a blank and 64 digits, the size is 69: the blank is looked for at index
            // 4 and the body is the first 4 characters.
            const bool digested =
                line.size() > DigestDigits && line[line.size() - DigestDigits - 1] == ' ';
            const std::string_view body =
                digested ? line.substr(0, line.size() - DigestDigits - 1) : line;
            const std::string_view digest =
                digested ? line.substr(line.size() - DigestDigits) : std::string_view();
            // Once the seal is Broken this test is skipped, so brokenLine keeps the first bad
            // line, counted from 1.
            if (seal == JournalSeal::Sealed &&
                (!digested || !sameDigest(digest, lineDigest(*key, previous, body)))) {
                seal = JournalSeal::Broken;
                brokenLine = i + 1;
            }
            if (!digested && seal == JournalSeal::KeyMissing) {
                return std::nullopt;
            }
            previous = std::string(digest);
            // From here on both forms of journal look the same to the code below.
            lines[i] = body;
        }
        // The prefix test above let through a first line with more words between the magic and the
        // digest; it is refused here.
        if (lines[0] != SealedMagic) {
            return std::nullopt;
        }
    } else if (lines[0] != Magic) {
        return std::nullopt;
    }
    // The magic and the five header lines. A journal with no action after them is a valid pass.
    if (lines.size() < 6) {
        return std::nullopt;
    }
    const char* const keys[] = {"questionnaire", "content", "questions", "pupil", "start"};
    std::string_view values[5];
    for (std::size_t i = 0; i < 5; ++i) {
        const auto [word, rest] = splitWord(lines[i + 1]);
        if (word != keys[i]) {
            return std::nullopt;
        }
        values[i] = rest;
    }
    JournaledPass pass;
    const auto path = fromHex(values[0]);
    const auto hash =
        values[1].size() == 16 ? numberOf<std::uint64_t>(values[1], 16) : std::nullopt;
    const auto count = numberOf<std::size_t>(values[2]);
    const auto pupil = fromHex(values[3]);
    if (!path || !hash || !count || *count < 1 || *count > 255 || !pupil ||
        !parseSheetTime(values[4])) {
        return std::nullopt;
    }
    pass.questionnairePath = *path;
    pass.contentHash = *hash;
    pass.questionCount = *count;
    pass.pupilName = *pupil;
    pass.startText = std::string(values[4]);
    // Must come before the replay: applyAction writes into answers by index and does not grow it.
    pass.answers.assign(*count, 0);
    pass.seal = seal;
    pass.brokenLine = brokenLine;
    for (std::size_t i = 6; i < lines.size(); ++i) {
        if (!applyAction(pass, lines[i], i + 1)) {
            pass.nonsenseLines.push_back(i + 1);
        }
    }
    return pass;
}

std::string sealedJournal(std::string_view text, const JournalKey& key) {
    std::string sealed;
    std::string previous;
    bool first = true;
    for (std::string_view line : wholeLines(text)) {
        // Only the first line is exchanged, and before its digest is taken, because parseJournal
        // computes the digest over the line as it stands in the file.
        std::string body(first && line == Magic ? SealedMagic : line);
        first = false;
        previous = lineDigest(key, previous, body);
        sealed += body + " " + previous + "\n";
    }
    return sealed;
}

// "/s/a.journal" has its key in "/s/.keys/a.journal.key".
std::string journalKeyPath(const std::string& journalPath) {
    return folderOf(journalPath) + "/" + std::string(KeyFolder) + "/" + nameOf(journalPath) +
           ".key";
}

// A missing key file and a malformed one give the same nullopt, so parseJournal then reports
// KeyMissing for a sealed journal.
std::optional<JournalKey> readJournalKey(const std::string& journalPath) {
    const auto text = readWhole(journalKeyPath(journalPath));
    if (!text) {
        return std::nullopt;
    }
    const auto lines = wholeLines(*text);
    // The length check also guards the copy below: exactly twice the key's size in digits makes
    // exactly the bytes that the array holds.
    if (lines.size() != 2 || lines[0] != KeyMagic || lines[1].size() != 2 * JournalKey().size()) {
        return std::nullopt;
    }
    const auto bytes = fromHex(lines[1]);
    if (!bytes) {
        return std::nullopt;
    }
    JournalKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

bool writeJournalKey(const std::string& journalPath, const JournalKey& key) {
    const std::string folder = folderOf(journalPath) + "/" + std::string(KeyFolder);
    if (!hostio::makeFolders(folder, 0700)) {
        return false;
    }
    const std::string path = journalKeyPath(journalPath);
    // A key left under this name by a journal since removed is no one's.
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if the name has come back since the unlink, and the mode leaves
    // the key to its owner alone.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    const std::string text =
        std::string(KeyMagic) + "\n" +
        toHex(std::string_view(reinterpret_cast<const char*>(key.data()), key.size())) + "\n";
    // The bytes go to the disk first, then the folder that holds the name. The close stands
    // outside the test below so that the descriptor is released on failure too; a key file not
    // fully stored is removed.
    const bool written =
        hostio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) &&
        ::fsync(fd) == 0;
    const bool closed = hostio::closeOnce(fd);
    if (!written || !closed || !hostio::syncFolder(folder)) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

std::optional<JournaledPass> readJournal(const std::string& path) {
    const auto text = readWhole(path);
    if (!text) {
        return std::nullopt;
    }
    const auto key = readJournalKey(path);
    auto pass = parseJournal(*text, key);
    if (!pass) {
        return std::nullopt;
    }
    // parseJournal sees only the text, so the path is filled in here.
    pass->journalPath = path;
    // A journal of the earlier form beside a key: a sealed one stripped of
    // its digests.
    if (pass->seal == JournalSeal::Unsealed && key) {
        pass->seal = JournalSeal::Broken;
        pass->brokenLine = 1;
    }
    return pass;
}

// A relative value is passed over as if it were unset. When neither variable helps, the result is
// empty and JournalFile::create refuses it.
std::string journalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/talora/taloxe";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/talora/taloxe";
    }
    return {};
}

// Closing does not force lines to the disk: after write alone, sync must be called first if they
// have to survive a power cut.
JournalFile::~JournalFile() {
    hostio::closeOnce(fd_);
}

std::unique_ptr<JournalFile> JournalFile::create(const std::string& folder, std::string_view stem,
                                                 std::string_view header) {
    if (folder.empty() || !hostio::makeFolders(folder, 0700)) {
        return nullptr;
    }
    // Tries stem.journal, then stem-2.journal up to stem-999.journal. O_EXCL keeps an existing
    // journal from being overwritten, and only a name already taken leads to the next number;
    // another error ends the search.
    for (int n = 1; n < 1000; ++n) {
        std::string path = folder + "/" + std::string(stem);
        if (n > 1) {
            path += "-" + std::to_string(n);
        }
        path += ".journal";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return nullptr;
        }
        // The key first: a journal is never on the disk without its key.
        const auto key = makeJournalKey(path);
        const std::string sealed = key ? sealedJournal(header, *key) : std::string();
        const bool written =
            key && !sealed.empty() &&
            hostio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(sealed.data()),
                             sealed.size()) &&
            ::fsync(fd) == 0 && hostio::syncFolder(folder);
        // Journal and key go together, so a failed start leaves neither behind.
        if (!written) {
            hostio::closeOnce(fd);
            ::unlink(path.c_str());
            ::unlink(journalKeyPath(path).c_str());
            return nullptr;
        }
        auto journal = std::unique_ptr<JournalFile>(new JournalFile(fd, std::move(path)));
        journal->key_ = key;
        // The text ends in 64 digits and an LF. With 400 bytes the digest starts at 335 and the LF
        // is at 399; the first line appended is chained to it.
        journal->lastDigest_ = sealed.substr(sealed.size() - 1 - DigestDigits, DigestDigits);
        return journal;
    }
    return nullptr;
}

std::unique_ptr<JournalFile> JournalFile::reopen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return nullptr;
    }
    // The object owns the descriptor from here, so each return of nullptr below also closes it.
    auto journal = std::unique_ptr<JournalFile>(new JournalFile(fd, path));
    // A line cut by a crash would glue itself to the next one: it goes.
    const auto text = readWhole(path);
    if (!text) {
        return nullptr;
    }
    // A sealed journal goes on only while its chain holds, from its last digest.
    const auto key = readJournalKey(path);
    const auto pass = parseJournal(*text, key);
    // An unsealed journal with a key beside it is refused, as readJournal marks it Broken.
    // Unsealed and without a key, it goes on unsealed: key_ stays unset and write adds no digest.
    if (!pass || pass->seal == JournalSeal::Broken || pass->seal == JournalSeal::KeyMissing ||
        (pass->seal == JournalSeal::Unsealed && key)) {
        return nullptr;
    }
    if (pass->seal == JournalSeal::Sealed) {
        journal->key_ = key;
        const auto lines = wholeLines(*text);
        // Sealed means that parseJournal found at least six whole lines, each ending in its
        // digest, so back() and the cut are valid.
        journal->lastDigest_ = std::string(lines.back().substr(lines.back().size() - DigestDigits));
    }
    if (!text->empty() && text->back() != '\n') {
        const auto lastLf = text->rfind('\n');
        // Keeps everything up to and including the last LF. This comes after the checks, so a
        // journal refused by them is not altered.
        const off_t keep = lastLf == std::string::npos ? 0 : static_cast<off_t>(lastLf + 1);
        if (::ftruncate(fd, keep) != 0 || ::fdatasync(fd) != 0) {
            return nullptr;
        }
    }
    return journal;
}

// True only when the line has reached the disk, not just the system's buffers.
bool JournalFile::append(std::string_view line) {
    return write(line) && sync();
}

// The line must hold no LF: it would be read back as two lines, the first without a digest, and
// the chain would break there.
bool JournalFile::write(std::string_view line) {
    std::string whole(line);
    std::string digest;
    if (key_) {
        digest = lineDigest(*key_, lastDigest_, line);
        whole += " " + digest;
    }
    whole += '\n';
    const bool written =
        fd_ >= 0 &&
        hostio::writeAll(fd_, reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size());
    // The chain moves on only after a complete write, so lastDigest_ stays that of the last line
    // known to be in the file.
    if (written && key_) {
        lastDigest_ = std::move(digest);
    }
    return written;
}

// fdatasync also stores the new file size, which reading the line back needs; the file's name was
// synced by create.
bool JournalFile::sync() {
    return fd_ >= 0 && ::fdatasync(fd_) == 0;
}

// Flushes the whole file system that holds the journal, so files written there by other code reach
// the disk too.
bool JournalFile::syncFileSystem() {
    return fd_ >= 0 && ::syncfs(fd_) == 0;
}

// A folder that cannot be opened gives an empty list, and a journal that readJournal cannot read
// is left out without notice.
std::vector<JournaledPass> readJournals(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // ".journal" has 8 characters, so a file with nothing before the ending is passed
            // over; the .keys folder does not match either.
            if (name.size() > 8 && name.substr(name.size() - 8) == ".journal") {
                names.emplace_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end()); // the names begin with the start time
    std::vector<JournaledPass> passes;
    for (const auto& name : names) {
        if (auto pass = readJournal(folder + "/" + name)) {
            passes.push_back(std::move(*pass));
        }
    }
    return passes;
}

} // namespace talora::taker
