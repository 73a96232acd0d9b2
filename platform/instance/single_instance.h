#pragma once
// One copy of a program per desktop. The first copy holds a lock on a file
// in the user's runtime folder, named for the program, the user id and the
// display; a later copy on the same desktop finds it held. The lock is the
// system's own on the open file: it goes with the process that holds it,
// whatever way that process ends (a crash, kill -9), so nothing is ever
// stale, and taking it writes nothing to the disk. The empty file stays.

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace talora {

// The display part of the lock's name: WAYLAND_DISPLAY when set, otherwise
// DISPLAY without its screen number (":0.1" is ":0"); "none" without either.
// Characters other than letters, digits, "-", "_" and "." become "_".
std::string displayKey(std::string_view waylandDisplay, std::string_view display);

// "PROGRAM-UID-DISPLAY.instance": not the name of the lock files of earlier
// versions, whose content told their holder, so that neither version ever
// reads the other's file as a copy that runs.
QString instanceLockName(std::string_view program, unsigned userId, std::string_view displayKey);

// The folder of the lock and of the hand-over socket: XDG_RUNTIME_DIR when
// it is the user's own (ownRuntimeFolder), otherwise (unset, another user's,
// open to the others' writes) a folder of the temporary folder that only the
// user owns (privateLockFolder); empty when there is none to trust. Another
// local user can then neither take the lock first nor listen in the
// teacher's place for the names of the files opened.
QString runtimeFolder();
QString runtimeFolderOf(std::string_view xdgRuntimeDir, const QString& tmp, unsigned userId);
// A real folder (not a link) that userId owns and that neither its group nor
// the others can write.
bool ownRuntimeFolder(const QString& folder, unsigned userId);

// "talora-UID" in the shared temporary folder tmp, made mode 0700 when
// missing. Empty when what bears that name is not a folder of the user's
// own, kept from the others (a link, another user's folder, one the user
// cannot close): a lock file there could be made by another local user to
// keep a teacher out.
QString privateLockFolder(const QString& tmp, unsigned userId);

class SingleInstance {
public:
    // Takes the lock file at the given path; held until destroyed. An empty
    // path holds nothing and finds no other copy.
    explicit SingleInstance(const QString& lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // The lock of this program on this desktop, in the runtime folder.
    static std::unique_ptr<SingleInstance> forDesktop(std::string_view program);

    // True when another live copy holds the lock.
    [[nodiscard]] bool anotherCopyRuns() const { return anotherCopy_; }
    [[nodiscard]] bool held() const { return held_; }
    [[nodiscard]] QString lockPath() const { return path_; }

private:
    QString path_;
    int fd_ = -1; // open while the lock is held
    bool held_ = false;
    bool anotherCopy_ = false;
};

} // namespace talora
