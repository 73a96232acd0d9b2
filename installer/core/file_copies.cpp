// The two copies: expanding (through the LZ library) and plain.

#include "installer.h"
#include "paths.h"

#include <array>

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

    void restore() noexcept {
        if (active_) {
            active_ = false;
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

} // namespace

void Installer::CopyCompressedFile(const ShortString& source, const ShortString& target) {
    bool failed = false;
    {
        HourglassCursor hourglass(services_.cursor);
        const std::string from = hostPathOrAbort(source);
        const std::string to = hostPathOrAbort(target);
        LzLibrary& lz = services_.lz;
        if (lz.start() < 0) {
            throw EInstallAbort();
        }
        const int in = lz.openFile(from, LzOpenStyle::Read);
        if (in < 0) {
            // Unreadable source: give up before the target is touched.
            lz.done();
            throw EInstallAbort();
        }
        const int out = lz.openFile(to, LzOpenStyle::Create);
        if (out < 0) {
            lz.close(in);
            lz.done();
            throw EInstallAbort();
        }
        const std::int64_t copied = lz.copyFile(in, out);
        lz.close(in);
        // A failed expansion is discarded here and leaves the target as it was.
        const bool placed = lz.close(out);
        lz.done();
        failed = copied < 0 || !placed;
    }
    if (failed || !services_.drives.fileExists(target)) {
        throw EInstallAbort();
    }
}

void Installer::CopyPlainFile(const ShortString& source, const ShortString& target) {
    bool fileFailure = false;
    {
        HourglassCursor hourglass(services_.cursor);
        if (AnsiUpperCase(source) == AnsiUpperCase(target)) {
            return;
        }
        const auto from = services_.drives.hostPath(source);
        const auto to = services_.drives.hostPath(target);
        if (!from || !to) {
            fileFailure = true;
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
                if (in && !in->close()) {
                    fileFailure = true;
                }
                if (out) {
                    if (copied && !fileFailure) {
                        fileFailure = !out->close();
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
                    fileFailure = true;
                } else {
                    out = services_.files.createForWriting(*to);
                    if (!out) {
                        fileFailure = true;
                    }
                }
                if (in && out) {
                    std::array<std::uint8_t, BlockSize> buffer{};
                    for (;;) {
                        const auto n = in->read(buffer);
                        if (!n) {
                            fileFailure = true;
                            break;
                        }
                        const auto w = out->write(std::span(buffer.data(), *n));
                        if (!w) {
                            fileFailure = true;
                            break;
                        }
                        if (*w != *n) {
                            fileFailure = true; // a full disk takes fewer bytes
                            break;
                        }
                        if (*n == 0) {
                            break;
                        }
                    }
                }
                cleanup(true);
            } catch (...) {
                try {
                    cleanup(false);
                } catch (...) {
                }
                hourglass.restore();
                MessageBoxRequest box{BoxIcon::None,
                                      std::string(fileNamePart(services_.programFile)),
                                      std::string(installer_text::CopyFailed)};
                services_.boxes.show(box);
                throw;
            }
        }
    }
    if (fileFailure) {
        throw EInOutError("Erreur d'entrée-sortie en copiant " + std::string(source.view()));
    }
}

} // namespace talora
