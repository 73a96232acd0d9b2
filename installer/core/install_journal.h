#pragma once
// What an installation has written, kept on disk as it goes, so that a run
// that fails takes it back and a run that was killed (kill -9, a power cut
// of the program) is taken back by the next run on that drive.
//
// The journal is the file ".TALOSET.JNL" of the installation folder. Before
// each change the run appends one line (synced to the disk) saying what it is
// about to do; fields are separated by one tab:
//
//   D <folder>          a folder this run creates
//   N <file>            a file this run creates (nothing stood at its path)
//   K <file> <kept>     a file this run replaces; the earlier one is kept,
//                       beside it, under the hidden name <kept>
//   F                   the run is complete: the kept files are only removed
//
// Paths are host paths; "%", tab, CR and LF in them are written %25, %09,
// %0D and %0A. A last line without its line end is one the run had not
// finished writing: nothing of it was done.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

class InstallJournal {
public:
    static constexpr std::string_view FileName = ".TALOSET.JNL";

    // What taking a run back did.
    struct Undone {
        int files = 0;                 // files removed or put back
        bool complete = true;          // everything could be taken back
        std::vector<std::string> left; // what could not (host paths)
        bool wasComplete = false;      // the run had ended well (only its kept files removed)
        bool running = false;          // a live run holds it: nothing was touched
    };

    // Starts the journal of a run in folder (a host path). nullptr when it
    // cannot be written; errno then tells why.
    static std::unique_ptr<InstallJournal> begin(const std::string& folder);
    ~InstallJournal();
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // The run has made this folder. False when that could not be recorded.
    bool folderMade(const std::string& path);
    // To be called before a copy writes target: records it, and keeps the
    // file that stands there (if any) until the run ends. False (errno set)
    // when that cannot be done; target is then untouched.
    bool beforeWriting(const std::string& target);
    // The run is complete: the kept files and the journal are removed.
    void commit();
    // Takes back everything this run wrote, newest first: files it created
    // removed, files it replaced put back, folders it made removed when
    // empty. The journal goes when all of it could be taken back; otherwise
    // it stays for the next run to try again.
    Undone rollBack();
    [[nodiscard]] bool wroteAnything() const { return wrote_; }
    // The files this run was about to write and the folders it made.
    [[nodiscard]] const std::vector<std::string>& filesWritten() const { return files_; }
    [[nodiscard]] const std::vector<std::string>& foldersMade() const { return folders_; }

    // The journal a run left in folder without ending (killed): taken back as
    // rollBack does, or, for a run that had ended well, its kept files
    // removed. nullopt when there is none; running set (and nothing touched)
    // when a live run holds it. A run holds its journal locked while it lives.
    static std::optional<Undone> repairLeftOver(const std::string& folder);

    // Made by begin only.
    InstallJournal(int fd, std::string path);

private:
    bool append(const std::string& line);

    int fd_;
    std::string path_;
    bool wrote_ = false;
    bool ended_ = false;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};

} // namespace talora
