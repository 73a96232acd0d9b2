#pragma once
// The journal of a pass: one file per pass in the user's state folder
// ($XDG_STATE_HOME/talora/taloxe, ~/.local/state/talora/taloxe by default),
// one line per action, each line on the disk (fdatasync) before the action
// is taken as done: a power cut loses at most the last action. It stays
// after the hand-in, so that a teacher can make the answer file again.
//
//   TALOXE-JOURNAL 1
//   questionnaire HEX      host path of the questionnaire (UTF-8, in hex)
//   content HASH           FNV-1a of its records, 16 hex digits
//   questions N
//   pupil HEX              the pupil's name in the code page, in hex
//   start JJ/MM/AAAA HH:MM:SS
// then any number of
//   set Q BYTE             question Q (from 1) now holds the answers byte
//   at Q                   question Q is on view
//   help N                 N help calls so far
//   end JJ/MM/AAAA HH:MM:SS
//   written HEX            the answer file's name (UTF-8, in hex): handed in
//   order Q1 Q2 ...        the questions (numbers in the file) in the order
//                          shown, when the pupil has an order of their own
//   proposals Q K1 K2 ...  question Q's proposals (slots 1 to 8) in the order
//                          shown, likewise
// A last line without its LF (cut by a crash) is not read.
//
// Sealed journals (those TALOXE writes) start with "TALOXE-JOURNAL 2" and
// end every line with a blank and a keyed digest (HMAC-SHA256, 64 hex
// digits) of the line and of the previous line's digest, so that each line
// vouches for all those before it. The key is made at random for each pass
// and kept in a second file written once at the start, mode 0600, in the
// hidden folder ".keys" beside the journals (.keys/NAME.journal.key). A line
// changed, moved, added or taken out in the middle breaks the chain; the
// pass is then neither resumed nor recovered. Journals of earlier versions
// ("TALOXE-JOURNAL 1", no digests) are still read, as unsealed.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora::taker {

using JournalKey = std::array<std::uint8_t, 32>;

// What the chain of digests says of a journal.
enum class JournalSeal {
    Sealed,     // every line vouched for by the pass's key
    Unsealed,   // a journal of an earlier version, without digests or key
    Broken,     // a line that its digest does not vouch for (brokenLine)
    KeyMissing, // sealed, but its key file is gone or unreadable
};

struct JournaledPass {
    std::string journalPath;       // the journal file
    std::string questionnairePath; // host path, UTF-8
    std::uint64_t contentHash = 0;
    std::size_t questionCount = 0;
    std::string pupilName; // code page
    std::string startText;
    std::vector<std::uint8_t> answers; // one byte per question
    std::size_t current = 0;           // question on view, from 0
    int helpCalls = 0;
    std::optional<std::string> endText;
    std::optional<std::string> writtenFile; // set once handed in

    JournalSeal seal = JournalSeal::Unsealed;
    std::size_t brokenLine = 0; // from 1, where the chain breaks
    // What a pass could not have written (lines counted from 1): action
    // lines that make no sense, and the first help line that is not the
    // count before it plus one.
    std::vector<std::size_t> nonsenseLines;
    std::size_t helpOutOfStepLine = 0;
    // The pupil's own order: the questions (from 0) as shown, and for each
    // question (in the file's order) its slots as shown; empty: the file's.
    std::vector<std::size_t> questionOrder;
    std::vector<std::vector<int>> proposalOrders;
};

// The journal's text of a pass's header.
std::string journalHeader(const JournaledPass& pass);
// The state a journal's text describes; nullopt when its header is not whole
// or not valid. Action lines that make no sense are skipped (and listed). A
// sealed journal's chain is checked with the key; without one it is
// KeyMissing.
std::optional<JournaledPass> parseJournal(std::string_view text,
                                          const std::optional<JournalKey>& key = std::nullopt);

// The sealed text of an unsealed journal's text: the first line
// "TALOXE-JOURNAL 2", each line followed by its digest.
std::string sealedJournal(std::string_view text, const JournalKey& key);

// The key file of a journal, and its key; nullopt when it cannot be read.
std::string journalKeyPath(const std::string& journalPath);
std::optional<JournalKey> readJournalKey(const std::string& journalPath);
// Writes the key file of a journal (its folder made, mode 0700), mode 0600,
// on the disk; false when it cannot be.
bool writeJournalKey(const std::string& journalPath, const JournalKey& key);

// Reads a journal file with its key; nullopt when it cannot be read or its
// header is not valid.
std::optional<JournaledPass> readJournal(const std::string& path);

// The folder of the journals: $XDG_STATE_HOME/talora/taloxe, or
// $HOME/.local/state/talora/taloxe; empty when neither is set.
std::string journalFolder();

// One open journal, appended to line by line.
class JournalFile {
public:
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // A new sealed journal in folder (made when missing) named from the stem,
    // with a fresh key in its key file and the header (an unsealed journal's
    // text) sealed, both on the disk; nullptr when either cannot be made.
    static std::unique_ptr<JournalFile> create(const std::string& folder, std::string_view stem,
                                               std::string_view header);
    // An existing journal, to go on with; nullptr when it cannot be opened,
    // or when it is sealed and its chain does not hold.
    static std::unique_ptr<JournalFile> reopen(const std::string& path);

    // Appends one line (LF added; sealed when the journal is) and waits until
    // it is on the disk.
    bool append(std::string_view line);
    // The same in two steps, for a caller that puts many journals on the
    // disk at once: the line written, then every line so far on the disk.
    bool write(std::string_view line);
    bool sync();
    // Every file of the journal's file system on the disk: one wait for the
    // lines of many journals (and whatever else the system had to write).
    bool syncFileSystem();
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    JournalFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    std::optional<JournalKey> key_; // none: an unsealed journal
    std::string lastDigest_;        // the digest of the last line written
};

// Every readable journal of the folder, oldest first, each with its seal.
std::vector<JournaledPass> readJournals(const std::string& folder);

// FNV-1a, 64 bits.
std::uint64_t contentHash(std::string_view bytes);

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

} // namespace talora::taker
