#pragma once
// A fresh installer for one test: drives in a temporary folder (C and D
// fixed, E removable), recording stand-ins for the window's parts, and a
// program file of its own that the run may delete.

#include "installer.h"
#include "recording_boxes.h"
#include "temp_folder.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

inline void PrintTo(const MessageBoxRequest& box, std::ostream* os) {
    *os << "{icon " << static_cast<int>(box.icon) << ", \"" << box.caption << "\", \"" << box.text
        << "\"}";
}

inline void PrintTo(InstallOutcome outcome, std::ostream* os) {
    *os << (outcome == InstallOutcome::Completed ? "Completed" : "Failed");
}

} // namespace talora

namespace talora::testing {

// A line of TALOSET.SUM for a file: its SHA-256, size, name and target.
std::string sumLine(std::string_view content, std::string_view name, std::string_view target);

class RecordingCursor final : public ScreenCursor {
public:
    void set(CursorShape shape) override { shapes.push_back(shape); }
    std::vector<CursorShape> shapes;
};

class RecordingProgress final : public ProgressBar {
public:
    void show(int percent) override { shown.push_back(percent); }
    std::vector<int> shown;
};

class CountingClock final : public DisketteClock {
public:
    void afterPrompt() override { ++afterPrompts; }
    void beforeRepeat() override {
        ++repeats;
        if (onRepeat) {
            onRepeat(repeats);
        }
    }
    int afterPrompts = 0;
    int repeats = 0;
    std::function<void(int)> onRepeat;
};

class RecordingConversation final : public DdeConversation {
public:
    bool setLink(std::string_view service, std::string_view topic) override {
        links.emplace_back(std::string(service) + "|" + std::string(topic));
        open = answers;
        return open;
    }
    [[nodiscard]] bool isOpen() const override { return open; }
    void executeMacro(std::string_view command, bool wait) override {
        waited = waited || wait;
        if (open) {
            sent.emplace_back(command);
        }
        if (throwOnExecute) {
            throw std::runtime_error("conversation broken");
        }
    }
    bool answers = true;
    bool open = true;
    bool waited = false;
    bool throwOnExecute = false;
    std::vector<std::string> links;
    std::vector<std::string> sent;
};

// The host's drives, with a free space that a test may set.
class TestDrives final : public DriveSystem {
public:
    explicit TestDrives(DriveMap map) : host(std::move(map)) {}
    [[nodiscard]] std::optional<DriveType> driveType(char letter) const override {
        return host.driveType(letter);
    }
    [[nodiscard]] std::int64_t freeSpace(char letter) const override {
        return freeBytes ? *freeBytes : host.freeSpace(letter);
    }
    int createFolder(std::string_view dosPath) override { return host.createFolder(dosPath); }
    [[nodiscard]] bool fileExists(std::string_view dosPath) const override {
        return host.fileExists(dosPath);
    }
    [[nodiscard]] std::optional<std::string> hostPath(std::string_view dosPath) const override {
        return host.hostPath(dosPath);
    }
    HostDrives host;
    std::optional<std::int64_t> freeBytes;
};

// The real LZ calls, each one recorded.
class RecordingLz final : public LzLibrary {
public:
    int start() override;
    int openFile(const std::string& hostPath, LzOpenStyle style) override;
    std::int64_t copyFile(int source, int target) override;
    bool close(int handle) override;
    void done() override;
    bool expectContent(int handle, const hostio::ContentCheck& check) override {
        calls.emplace_back("expect");
        return real.expectContent(handle, check);
    }
    std::optional<std::uint64_t> expandedSize(const std::string& hostPath) override {
        return real.expandedSize(hostPath);
    }
    [[nodiscard]] LzFailure lastFailure() const override { return real.lastFailure(); }
    MspackLz real;
    std::vector<std::string> calls;
    std::function<void()> duringCopy; // e.g. to look at the cursor
};

// The host's files, with faults on demand and the size of every read.
class FaultyFiles final : public InstallerFiles {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override;
    std::unique_ptr<WritableFile> createForWriting(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override {
        return host.sameFile(a, b);
    }

    HostInstallerFiles host;
    std::vector<std::string> opened;     // "read PATH" / "write PATH"
    std::vector<std::size_t> readsAsked; // sizes asked of every read
    std::vector<std::size_t> readsGiven; // sizes given by every read
    std::optional<int> failReadNumber;   // that read (from 1) fails
    std::optional<int> shortWriteNumber; // that write takes one byte less
    std::optional<int> failWriteNumber;  // that write fails
    std::optional<int> throwWriteNumber; // that write raises a non-file error
    bool failTargetClose = false;
    int writes = 0;
};

class InstallerFixture {
public:
    InstallerFixture();

    // The script beside the program file.
    void writeScript(std::string_view bytes) const;
    // A file in the source folder.
    std::string writeSource(const std::string& name, std::string_view bytes) const;
    [[nodiscard]] std::filesystem::path onDrive(char letter, const std::string& relative) const;
    [[nodiscard]] bool programFileExists() const;
    // The source folder in the installer's own terms.
    [[nodiscard]] ShortString sourceFolder() const { return ShortString(temp.prefix() + "src/"); }

    TempFolder temp;
    RecordingBoxes boxes;
    RecordingCursor cursor;
    RecordingProgress progress;
    CountingClock clock;
    TestDrives drives;
    RecordingLz lz;
    RecordingConversation conversation;
    FaultyFiles files;
    int windowsClosed = 0;
    InstallerServices services;
    Installer installer;
};

} // namespace talora::testing
