/*
 * Puts real files, drives and LZ calls under the installer, wrapped so that a test can watch and
 * disturb them. The fixture's constructor lays the drives over a temporary folder and hands its
 * own members to the installer. Files opened through FaultyFiles come back in wrappers that report
 * to it, so reads and writes are numbered across all files of a test, and it must outlive the
 * wrappers.
 */
#include "installer_fixture.h"

#include "sha256.h"

#include <filesystem>

namespace talora::testing {

// Digest and size both come from the content, so the line fits a file holding exactly these bytes;
// for "abc" the size field is 3.
std::string sumLine(std::string_view content, std::string_view name, std::string_view target) {
    Sha256 hash;
    hash.update(content);
    return toHex(hash.finish()) + " " + std::to_string(content.size()) + " " + std::string(name) +
           " " + std::string(target) + "\r\n";
}
namespace {

// A stands for the source folder "src", so a test can also name it as a drive; "bin", with program
// file and script, lies on no drive.
DriveMap mapFor(const TempFolder& temp) {
    for (const char* folder : {"c", "d", "e", "src", "bin"}) {
        std::filesystem::create_directories(temp.path() / folder);
    }
    const std::string base = temp.path().string();
    auto parsed = DriveMap::parse("C=" + base + "/c;D=" + base + "/d;E=" + base +
                                  "/e:removable;A=" + base + "/src:removable");
    // Returning a member of a local does not move it by itself, hence the explicit move.
    return std::move(*parsed.map);
}

const char* styleName(LzOpenStyle style) {
    return style == LzOpenStyle::Read ? "read" : "create";
}

class FaultyReader final : public ReadableFile {
public:
    FaultyReader(std::unique_ptr<ReadableFile> real, FaultyFiles& owner)
        : real_(std::move(real)), owner_(owner) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        // Noted before the fault is checked, so the list's size is the number of this read,
        // starting at 1.
        owner_.readsAsked.push_back(buffer.size());
        if (owner_.failReadNumber &&
            static_cast<int>(owner_.readsAsked.size()) == *owner_.failReadNumber) {
            return std::nullopt;
        }
        const auto n = real_->read(buffer);
        // A failed read adds nothing here, so readsGiven can be shorter than readsAsked.
        if (n) {
            owner_.readsGiven.push_back(*n);
        }
        return n;
    }
    bool close() override { return real_->close(); }

private:
    std::unique_ptr<ReadableFile> real_;
    FaultyFiles& owner_;
};

class FaultyWriter final : public WritableFile {
public:
    FaultyWriter(std::unique_ptr<WritableFile> real, FaultyFiles& owner)
        : real_(std::move(real)), owner_(owner) {}
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        // Counted before the checks, so the first write is number 1; an unset fault number equals
        // no count.
        const int number = ++owner_.writes;
        if (owner_.throwWriteNumber == number) {
            throw std::logic_error("not a file failure");
        }
        if (owner_.failWriteNumber == number) {
            return std::nullopt;
        }
        // An empty write is left out because its size less one would wrap round to a huge value.
        // Otherwise the real file takes one byte less, 511 of 512, and that count is returned.
        if (owner_.shortWriteNumber == number && !bytes.empty()) {
            return real_->write(bytes.first(bytes.size() - 1));
        }
        return real_->write(bytes);
    }
    bool close() override {
        // The real file is closed first even when a failure is to be reported, so it does not stay
        // open.
        const bool closed = real_->close();
        return closed && !owner_.failTargetClose;
    }
    void discard() override { real_->discard(); }
    bool expectContent(const hostio::ContentCheck& check) override {
        return real_->expectContent(check);
    }
    [[nodiscard]] hostio::FileFailure failure() const override { return real_->failure(); }

private:
    std::unique_ptr<WritableFile> real_;
    FaultyFiles& owner_;
};

} // namespace

int RecordingLz::start() {
    calls.emplace_back("start");
    return real.start();
}

int RecordingLz::openFile(const std::string& hostPath, LzOpenStyle style) {
    const int handle = real.openFile(hostPath, style);
    // Recorded after the call, as the entry tells whether it failed. The bare file name keeps
    // entries free of the temporary path: "open read A.EX_".
    calls.push_back(std::string("open ") + styleName(style) + " " +
                    std::filesystem::path(hostPath).filename().string() +
                    (handle < 0 ? " failed" : ""));
    return handle;
}

std::int64_t RecordingLz::copyFile(int source, int target) {
    calls.emplace_back("copy");
    // Runs before the real copy, so the hook sees the state in which a copy starts.
    if (duringCopy) {
        duringCopy();
    }
    return real.copyFile(source, target);
}

bool RecordingLz::close(int handle) {
    calls.emplace_back("close");
    return real.close(handle);
}

void RecordingLz::done() {
    calls.emplace_back("done");
    real.done();
}

std::unique_ptr<ReadableFile> FaultyFiles::openForReading(const std::string& path) {
    opened.push_back("read " + path);
    auto real = host.openForReading(path);
    // A failed open stays null; wrapped, it would look like an open file and the first read would
    // go through a null pointer.
    if (!real) {
        return nullptr;
    }
    return std::make_unique<FaultyReader>(std::move(real), *this);
}

std::unique_ptr<WritableFile> FaultyFiles::createForWriting(const std::string& path) {
    opened.push_back("write " + path);
    auto real = host.createForWriting(path);
    if (!real) {
        return nullptr;
    }
    return std::make_unique<FaultyWriter>(std::move(real), *this);
}

// Members are built in the order of their declaration: temp before the drives laid over it,
// services before the installer that takes them. The callback keeps this fixture's address, so a
// fixture must stay where it was built.
InstallerFixture::InstallerFixture()
    : drives(mapFor(temp)), services{boxes,
                                     cursor,
                                     progress,
                                     clock,
                                     drives,
                                     lz,
                                     conversation,
                                     files,
                                     temp.write("bin/TALOSET.EXE", "MZ"),
                                     [this] { ++windowsClosed; }},
      installer(services, sourceFolder()) {}

void InstallerFixture::writeScript(std::string_view bytes) const {
    temp.write("bin/TALOSET.INF", bytes);
}

std::string InstallerFixture::writeSource(const std::string& name, std::string_view bytes) const {
    return temp.write("src/" + name, bytes);
}

// Takes an upper-case letter: 'D' gives folder "d". The relative path must not start with a slash,
// which would replace the temporary folder; an empty one gives the drive's root.
std::filesystem::path InstallerFixture::onDrive(char letter, const std::string& relative) const {
    const char folder[] = {static_cast<char>(letter - 'A' + 'a'), '\0'};
    return temp.path() / folder / relative;
}

bool InstallerFixture::programFileExists() const {
    return std::filesystem::exists(temp.path() / "bin" / "TALOSET.EXE");
}

} // namespace talora::testing
