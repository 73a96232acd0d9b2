/*
 * Wraps the host's files so that reads and closes can fail on demand. Each opened file keeps a
 * reference to its file system, which must outlive it, and looks up the limits there at every
 * call, so a test can change them midway.
 */
#include "faulty_files.h"

#include <algorithm>

namespace talora::testing {
namespace {

class FaultyFile final : public ReadableFile {
public:
    FaultyFile(std::unique_ptr<ReadableFile> inner, FaultyFileSystem& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (delivered_ >= owner_.failReadAfter) {
            return std::nullopt;
        }
        // Shortens the read that would cross the limit: with failReadAfter 10 and 8 bytes
        // delivered, a request for 6 gets at most 2.
        const std::size_t room = owner_.failReadAfter - delivered_;
        const auto n = inner_->read(buffer.first(std::min(buffer.size(), room)));
        if (n) {
            delivered_ += *n;
        }
        return n;
    }
    bool close() override {
        if (closed_) {
            return true;
        }
        closed_ = true;
        ++owner_.closed;
        inner_->close();
        return !owner_.failClose;
    }

private:
    std::unique_ptr<ReadableFile> inner_;
    FaultyFileSystem& owner_;
    std::size_t delivered_ = 0;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<ReadableFile> FaultyFileSystem::openForReading(const std::string& path) {
    auto inner = host_.openForReading(path);
    if (!inner) {
        return nullptr;
    }
    ++opened;
    return std::make_unique<FaultyFile>(std::move(inner), *this);
}

} // namespace talora::testing
