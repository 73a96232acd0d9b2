// The two copies: expanding (through the LZ library) and plain.

#include "ansi.h"
#include "failure_reasons.h"
#include "installer.h"
#include "paths.h"

#include <array>
#include <cerrno>

namespace talora {
namespace {

// The hourglass for the time of a copy; the default cursor again on every
// way out.
class HourglassCursor {
public:
    explicit HourglassCursor(ScreenCursor& cursor) : cursor_(cursor) {
        cursor_.set(CursorShape::Hourglass);
    }
    ~HourglassCursor() { restore(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

    // May run twice: CopyPlainFile calls it before its error box and the destructor calls it
    // again. active_ is cleared first, so the cursor is set back once at most.
    void restore() noexcept {
        if (active_) {
            active_ = false;
            // An exception leaving this noexcept function would end the process, so a cursor that
            // can't be reset is ignored.
            try {
                cursor_.set(CursorShape::Default);
            } catch (...) {
            }
        }
    }

private:
    ScreenCursor& cursor_;
    bool active_ = true;
};

constexpr std::size_t BlockSize = 4096;

std::string copyStep(const ShortString& source, const ShortString& target) {
    return "Copie de " + shownPath(source) + " vers " + shownPath(target) + " : ";
}

hostio::FileFailure systemFailure(int error) {
    return {hostio::FileFailure::Kind::System, error};
}

} // namespace

// Expands source into target through the LZ library and throws EInstallAbort on any failure. The
// calls run in a fixed order: start, open source, create target, announce the check, copy, close
// both, done.
void Installer::CopyCompressedFile(const ShortString& source, const ShortString& target,
                                   const hostio::ContentCheck* check) {
    // Declared outside the block so that a failed copy is reported after the hourglass has gone.
    std::string reason;
    {
        HourglassCursor hourglass(services_.cursor);
        // Both paths are resolved before start(), so giving up here leaves no library session to
        // end.
        const std::string from = hostPathOrAbort(source);
        const std::string to = hostPathOrAbort(target);
        LzLibrary& lz = services_.lz;
        // Builds the exception without throwing it: lastFailure() has to be read before close()
        // and done(), which come between the failure and the throw.
        const auto giveUp = [&](bool sourceSide) {
            return EInstallAbort(copyStep(source, target) +
                                 copyFailureReason(lz.lastFailure(), sourceSide) + ".");
        };
        if (lz.start() < 0) {
            throw EInstallAbort(copyStep(source, target) + systemReason(ENOMEM) + ".");
        }
        const int in = lz.openFile(from, LzOpenStyle::Read);
        if (in < 0) {
            // Unreadable source: give up before the target is touched.
            auto error = giveUp(true);
            lz.done();
            throw error;
        }
        const int out = lz.openFile(to, LzOpenStyle::Create);
        if (out < 0) {
            auto error = giveUp(false);
            lz.close(in);
            lz.done();
            throw error;
        }
        if (check != nullptr && !lz.expectContent(out, *check)) {
            lz.close(in);
            lz.done();
            throw EInstallAbort(copyStep(source, target) +
                                "la copie ne peut pas être comparée à la liste TALOSET.SUM.");
        }
        const std::int64_t copied = lz.copyFile(in, out);
        if (copied < 0) {
            // Only a read error blames the diskette side; any other negative result is told as a
            // failure of the target.
            reason = copyFailureReason(lz.lastFailure(), copied == lz_error::Read);
        }
        lz.close(in);
        // A failed expansion is discarded here and leaves the target as it was.
        const bool placed = lz.close(out);
        // A reason from the copy itself is kept; the close is asked for one only if the copy had
        // gone through.
        if (reason.empty() && !placed) {
            reason = copyFailureReason(lz.lastFailure(), false);
        }
        lz.done();
    }
    // A last look through the DOS drive mapping, so that success means that the target can be
    // found under its DOS path.
    if (reason.empty() && !services_.drives.fileExists(target)) {
        reason = "le fichier n'est pas là après sa copie";
    }
    if (!reason.empty()) {
        throw EInstallAbort(copyStep(source, target) + reason + ".");
    }
}

// Copies byte for byte. Failures met on the way are noted in fileFailure and reason, and thrown as
// one EInOutError at the end, after the files are closed and the cursor is back; exceptions take
// the catch path and go on unchanged.
void Installer::CopyPlainFile(const ShortString& source, const ShortString& target,
                              const hostio::ContentCheck* check) {
    bool fileFailure = false;
    std::string reason;
    // The first failure's reason is the one the user is told.
    const auto fail = [&](const hostio::FileFailure& failure, bool sourceSide) {
        if (!fileFailure) {
            reason = copyFailureReason(failure, sourceSide);
        }
        fileFailure = true;
    };
    {
        HourglassCursor hourglass(services_.cursor);
        // Equal names but for case mean there is nothing to copy; this returns without an error.
        if (AnsiUpperCase(source) == AnsiUpperCase(target)) {
            return;
        }
        const auto from = services_.drives.hostPath(source);
        const auto to = services_.drives.hostPath(target);
        if (!from || !to) {
            fileFailure = true;
            // If neither path can be resolved, the message names the source.
            reason = "le chemin « " + shownPath(!from ? source : target) +
                     " » ne désigne aucun lecteur défini (TALORA_DRIVES) ou sort de son lecteur";
        } else if (services_.files.sameFile(*from, *to)) {
            // Two spellings of one file: copying would empty it first.
            return;
        } else {
            std::unique_ptr<ReadableFile> in;
            std::unique_ptr<WritableFile> out;
            // Closes both files; the target is kept only when the copy went
            // through, otherwise it is given up (never left cut short under
            // its name).
            const auto cleanup = [&](bool copied) {
                // The source is closed first: if that fails, fail() sets the flag and the target
                // below is discarded instead of placed.
                if (in && !in->close()) {
                    fail(systemFailure(errno), true);
                }
                if (out) {
                    if (copied && !fileFailure) {
                        // The writer holds back bytes until it is closed, so a full disk or a
                        // content mismatch may show up only here.
                        if (!out->close()) {
                            fail(out->failure(), false);
                        }
                    } else {
                        out->discard();
                    }
                }
                in.reset();
                out.reset();
            };
            try {
                in = services_.files.openForReading(*from);
                if (!in) {
                    fail(systemFailure(errno), true);
                } else {
                    out = services_.files.createForWriting(*to);
                    if (!out) {
                        fail(systemFailure(errno), false);
                    } else if (check != nullptr && !out->expectContent(*check)) {
                        // fail() with an empty failure sets the flag and a general reason, which
                        // the next line replaces with the precise one.
                        fail({}, false);
                        reason = "la copie ne peut pas être comparée à la liste TALOSET.SUM";
                    }
                }
                if (in && out && !fileFailure) {
                    std::array<std::uint8_t, BlockSize> buffer{};
                    for (;;) {
                        // A count below the block size is not the end; only 0 is. With full
                        // blocks, a file of 10000 bytes comes as 4096, 4096, 1808 and then 0.
                        const auto n = in->read(buffer);
                        if (!n) {
                            fail(systemFailure(errno), true);
                            break;
                        }
                        // The round that reads 0 bytes still passes here with an empty span; it
                        // writes nothing, 0 equals 0, and the loop ends below.
                        const auto w = out->write(std::span(buffer.data(), *n));
                        if (!w) {
                            const auto failure = out->failure();
                            // A writer that recorded no failure of its own leaves errno as the
                            // best source for the reason.
                            fail(failure.kind == hostio::FileFailure::Kind::None
                                     ? systemFailure(errno)
                                     : failure,
                                 false);
                            break;
                        }
                        if (*w != *n) {
                            fail(systemFailure(ENOSPC), false); // a full disk takes fewer bytes
                            break;
                        }
                        if (*n == 0) {
                            break;
                        }
                    }
                }
                // Runs after noted failures as well: true says only that no exception came, and
                // the flag still makes cleanup discard the target.
                cleanup(true);
            } catch (...) {
                // An exception from the cleanup is swallowed so that the first one, which tells
                // the real cause, is the one thrown on.
                try {
                    cleanup(false);
                } catch (...) {
                }
                // The destructor would act only after the box is answered, and the user would face
                // it with the hourglass still showing.
                hourglass.restore();
                MessageBoxRequest box{BoxIcon::None,
                                      std::string(fileNamePart(services_.programFile)),
                                      std::string(installer_text::CopyFailed)};
                services_.boxes.show(box);
                // Leaves with the original exception, so the EInOutError below is not thrown on
                // this path.
                throw;
            }
        }
    }
    if (fileFailure) {
        throw EInOutError(copyStep(source, target) + reason + ".");
    }
}

} // namespace talora
