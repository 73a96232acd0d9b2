/*
 * Expands SZDD files with libmspack, and copies other files byte for byte, between handles known
 * by number. openFile makes a reading handle, with its header parsed when there is one, or a
 * writing handle around a pending file; copyFile moves the data across; close puts the written
 * file in place or discards it. libmspack does its input and output through the sys callbacks,
 * which find their Handle through the MspackFile it carries. Headers are released through the
 * engine, so done closes the handles before dropping it.
 */
#include "lz_library.h"

#include "host_io.h"

#include <mspack.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora {
namespace {

using hostio::creationMode;
using hostio::readSome;
using hostio::TransferSize;
using hostio::writeAll;
using Buffer = hostio::TransferBuffer;

Buffer makeBuffer() {
    return hostio::makeTransferBuffer();
}

// A program (an ELF file, or a script starting with "#!") is made runnable
// where it is readable: the old system ran any program file, and an installed
// program must start from the menu.
void markProgramRunnable(int fd) {
    unsigned char head[4]{};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    const bool elf =
        n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    if (elf || script) {
        // Each read bit is copied to the execute bit two places lower: 0644 gives 0444 >> 2 = 0111
        // and so 0755, while 0640 becomes 0750 and stays closed to others.
        const mode_t mode = creationMode();
        ::fchmod(fd, mode | ((mode & 0444) >> 2));
    }
}

} // namespace

// libmspack reads and writes through "files" of our own making: each handle
// carries one, and the library hands it back to the callbacks below.
struct MspackFile {
    mspack_file base; // first: libmspack sees a pointer to it
    MspackLz::Handle* owner;
};

// One open file, for reading or writing. It must keep its address, because file.owner points back
// to it and libmspack holds a pointer to file.
struct MspackLz::Handle {
    explicit Handle(bool writing) : forWriting(writing) {}
    ~Handle() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    MspackFile file{{}, this};
    bool forWriting;
    // Reading: the descriptor, the SZDD header when the file is compressed,
    // and the errno of a failed read.
    int fd = -1;
    msszddd_header* header = nullptr;
    int readError = 0;
    // Writing: the file that takes its name when the handle is closed.
    std::unique_ptr<hostio::PendingFile> pending;
    Buffer buffer;
    std::size_t buffered = 0;
    std::int64_t limit = -1; // bytes still taken; -1 for no limit
    std::int64_t written = 0;
    // Once set it stays set: flush and accept stop writing, copyFile refuses the target and close
    // discards the file.
    bool failed = false;

    // Empties the buffer into the pending file. After a failed write the bytes are given up, and
    // failed keeps the file from being placed.
    bool flush() {
        if (buffered > 0 && !failed) {
            failed = !pending->write(buffer.get(), buffered);
        }
        buffered = 0;
        return !failed;
    }

    // Takes bytes of output; the part beyond the limit is dropped (the
    // expansion does not stop at the header's length by itself).
    bool accept(const std::uint8_t* data, std::size_t size) {
        // With limit 10 and a block of 4096 bytes, size becomes 10 and limit 0; the next block is
        // cut to 0 bytes and still accepted, so the expansion runs on without a write error.
        if (limit >= 0 && static_cast<std::int64_t>(size) > limit) {
            size = static_cast<std::size_t>(limit);
        }
        if (limit >= 0) {
            limit -= static_cast<std::int64_t>(size);
        }
        written += static_cast<std::int64_t>(size);
        while (size > 0 && !failed) {
            const std::size_t room = TransferSize - buffered;
            const std::size_t take = size < room ? size : room;
            std::memcpy(buffer.get() + buffered, data, take);
            buffered += take;
            data += take;
            size -= take;
            if (buffered == TransferSize) {
                flush();
            }
        }
        return !failed;
    }
};

namespace {

MspackLz::Handle& ownerOf(mspack_file* file) {
    return *reinterpret_cast<MspackFile*>(file)->owner;
}

mspack_file* sysOpen(mspack_system*, const char* name, int) {
    // The "name" is the MspackFile of a handle (see MspackLz::copyFile).
    auto* file = reinterpret_cast<MspackFile*>(const_cast<char*>(name));
    // A source is rewound so that its header is read from the first byte. A target has no
    // descriptor in fd, so the seek must be skipped for it.
    if (!file->owner->forWriting && ::lseek(file->owner->fd, 0, SEEK_SET) != 0) {
        return nullptr;
    }
    return &file->base;
}

void sysClose(mspack_file*) {
    // The handle owns its descriptor; LZ close releases it.
}

int sysRead(mspack_file* file, void* buffer, int bytes) {
    auto& handle = ownerOf(file);
    const ssize_t n = readSome(handle.fd, buffer, static_cast<std::size_t>(bytes));
    // libmspack turns a failed read into one general error code, so errno is kept here for
    // openFile and copyFile to report.
    if (n < 0) {
        handle.readError = errno;
    }
    return static_cast<int>(n);
}

int sysWrite(mspack_file* file, void* buffer, int bytes) {
    auto& handle = ownerOf(file);
    if (!handle.accept(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(bytes))) {
        return -1;
    }
    // libmspack takes a short count for a write error, so the full size is returned even when
    // accept dropped the part beyond the limit.
    return bytes;
}

int sysSeek(mspack_file* file, off_t offset, int mode) {
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                       : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    return ::lseek(ownerOf(file).fd, offset, whence) < 0 ? -1 : 0;
}

off_t sysTell(mspack_file* file) {
    return ::lseek(ownerOf(file).fd, 0, SEEK_CUR);
}

void sysMessage(mspack_file*, const char*, ...) {}

void* sysAlloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}

void sysFree(void* p) {
    std::free(p);
}

// libmspack passes the source first, the other way round from memmove.
void sysCopy(void* source, void* target, size_t bytes) {
    std::memmove(target, source, bytes);
}

} // namespace

// Owns the decompressor and its table of callbacks. The decompressor keeps the address of system,
// so an Engine must not be copied or moved.
struct MspackLz::Engine {
    Engine() {
        system.open = sysOpen;
        system.close = sysClose;
        system.read = sysRead;
        system.write = sysWrite;
        system.seek = sysSeek;
        system.tell = sysTell;
        system.message = sysMessage;
        system.alloc = sysAlloc;
        system.free = sysFree;
        system.copy = sysCopy;
        system.null_ptr = nullptr;
        szdd = mspack_create_szdd_decompressor(&system);
    }
    ~Engine() {
        if (szdd != nullptr) {
            mspack_destroy_szdd_decompressor(szdd);
        }
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    mspack_system system{};
    msszdd_decompressor* szdd = nullptr;
};

MspackLz::MspackLz() = default;

MspackLz::~MspackLz() {
    done();
}

// Makes the engine on the first call and keeps it on later ones. openFile calls it too, so reading
// works without a start by the caller.
int MspackLz::start() {
    if (!engine_) {
        engine_ = std::make_unique<Engine>();
    }
    return engine_->szdd != nullptr ? 1 : lz_error::GlobalAlloc;
}

std::optional<std::uint64_t> MspackLz::expandedSize(const std::string& hostPath) {
    const int id = openFile(hostPath, LzOpenStyle::Read);
    if (id < 0) {
        return std::nullopt;
    }
    const Handle& handle = *handles_.at(id);
    std::optional<std::uint64_t> size;
    if (handle.header != nullptr) {
        size = static_cast<std::uint64_t>(handle.header->length);
    } else if (struct stat info{}; ::fstat(handle.fd, &info) == 0) {
        size = static_cast<std::uint64_t>(info.st_size);
    }
    close(id);
    return size;
}

int MspackLz::openFile(const std::string& hostPath, LzOpenStyle style) {
    failure_ = {};
    const auto systemFailure = [this](int error, int code) {
        failure_ = {LzFailure::Kind::System, error};
        return code;
    };
    // A NUL inside the string would end the path early at c_str(), and a file of another name
    // would be opened.
    if (hostPath.empty() || hostPath.find('\0') != std::string::npos) {
        return systemFailure(ENOENT, style == LzOpenStyle::Read ? lz_error::BadInHandle
                                                                : lz_error::BadOutHandle);
    }
    if (style == LzOpenStyle::Read) {
        if (start() < 0) {
            return lz_error::GlobalAlloc;
        }
        auto handle = std::make_unique<Handle>(false);
        // O_NONBLOCK keeps the open from waiting on a named pipe without a writer. The
        // regular-file check then turns such a path away, and the flag is taken off again.
        handle->fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat info {};
        if (handle->fd < 0 || ::fstat(handle->fd, &info) != 0) {
            return systemFailure(errno, lz_error::BadInHandle);
        }
        if (!S_ISREG(info.st_mode)) {
            return systemFailure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, lz_error::BadInHandle);
        }
        ::fcntl(handle->fd, F_SETFL, ::fcntl(handle->fd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(handle->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // The library wants a file name but hands it unread to sysOpen, so the address of the
        // handle's MspackFile can travel in its place.
        handle->header =
            engine_->szdd->open(engine_->szdd, reinterpret_cast<const char*>(&handle->file));
        if (handle->header == nullptr) {
            const int error = engine_->szdd->last_error(engine_->szdd);
            // No SZDD header (or too short for one): read unchanged.
            if (error != MSPACK_ERR_SIGNATURE && error != MSPACK_ERR_READ) {
                return systemFailure(handle->readError != 0 ? handle->readError : EIO,
                                     lz_error::BadInHandle);
            }
            // A file of 3 bytes gives MSPACK_ERR_READ with readError 0 and counts as plain; with
            // readError set, the read itself failed. The probe moved the position, so a plain file
            // goes back to its first byte.
            if (handle->readError != 0 || ::lseek(handle->fd, 0, SEEK_SET) != 0) {
                return systemFailure(handle->readError != 0 ? handle->readError : errno,
                                     lz_error::BadInHandle);
            }
        }
        // Numbers rise from 1 and are not used again, so a closed handle's number does not come to
        // mean another file.
        const int id = nextHandle_++;
        handles_.emplace(id, std::move(handle));
        return id;
    }
    if (style != LzOpenStyle::Create) {
        return lz_error::BadValue;
    }
    auto handle = std::make_unique<Handle>(true);
    handle->pending = hostio::PendingFile::create(hostPath);
    if (!handle->pending) {
        return systemFailure(errno, lz_error::BadOutHandle);
    }
    handle->buffer = makeBuffer();
    if (!handle->buffer) {
        return systemFailure(ENOMEM, lz_error::GlobalAlloc);
    }
    const int id = nextHandle_++;
    handles_.emplace(id, std::move(handle));
    return id;
}

bool MspackLz::expectContent(int handle, const hostio::ContentCheck& check) {
    const auto it = handles_.find(handle);
    if (it == handles_.end() || !it->second->forWriting) {
        return false;
    }
    it->second->pending->expect(check);
    return true;
}

std::int64_t MspackLz::copyFile(int source, int target) {
    failure_ = {};
    const auto in = handles_.find(source);
    if (in == handles_.end() || in->second->forWriting) {
        return lz_error::BadInHandle;
    }
    const auto out = handles_.find(target);
    if (out == handles_.end() || !out->second->forWriting || out->second->failed) {
        return lz_error::BadOutHandle;
    }
    Handle& from = *in->second;
    Handle& to = *out->second;
    if (from.header != nullptr) {
        const std::int64_t expected = from.header->length;
        to.limit = expected;
        // The target may already hold an earlier copy: after 500 bytes, a source announcing 200
        // must bring written to 700, and 700 - 500 is compared with expected.
        const std::int64_t before = to.written;
        const int error = engine_->szdd->extract(engine_->szdd, from.header,
                                                 reinterpret_cast<const char*>(&to.file));
        // accept writes out full buffers only, so the last part is still waiting here, and a
        // failure to write it must count as well.
        const bool flushed = to.flush();
        if (error == MSPACK_ERR_WRITE || !flushed) {
            to.failed = true;
            failure_ = {LzFailure::Kind::System, to.pending->error()};
            return lz_error::Write;
        }
        // A compressed file that ends before its announced length is damaged.
        if (error != MSPACK_ERR_OK || to.written - before != expected) {
            to.failed = true;
            failure_ = from.readError != 0 ? LzFailure{LzFailure::Kind::System, from.readError}
                                           : LzFailure{LzFailure::Kind::Damaged, 0};
            return lz_error::Read;
        }
        return to.written - before;
    }
    // Not compressed: the bytes as they are.
    if (!to.flush()) {
        failure_ = {LzFailure::Kind::System, to.pending->error()};
        return lz_error::Write;
    }
    std::int64_t copied = 0;
    for (;;) {
        // Reads straight into the target's buffer, which flush has just emptied: waiting bytes
        // would be overwritten, and belong before these in the file.
        const ssize_t n = readSome(from.fd, to.buffer.get(), TransferSize);
        if (n < 0) {
            failure_ = {LzFailure::Kind::System, errno};
            to.failed = true;
            return lz_error::Read;
        }
        if (n == 0) {
            break;
        }
        if (!to.pending->write(to.buffer.get(), static_cast<std::size_t>(n))) {
            failure_ = {LzFailure::Kind::System, to.pending->error()};
            to.failed = true;
            return lz_error::Write;
        }
        copied += n;
    }
    to.written += copied;
    return copied;
}

bool MspackLz::close(int handle) {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
        return false;
    }
    std::unique_ptr<Handle> h = std::move(it->second);
    handles_.erase(it);
    if (!h->forWriting) {
        // The header belongs to the decompressor and is released through it, while the file it
        // refers to is still alive in h.
        if (h->header != nullptr && engine_) {
            engine_->szdd->close(engine_->szdd, h->header);
            h->header = nullptr;
        }
        return true;
    }
    if (h->failed || !h->flush()) {
        h->pending->discard();
        return false;
    }
    // The mode is set while the file is still pending, so it is already runnable when it appears
    // at its path.
    markProgramRunnable(h->pending->fd());
    switch (h->pending->place()) {
    case hostio::PlaceResult::Placed:
        return true;
    case hostio::PlaceResult::ContentDiffers:
        failure_ = {LzFailure::Kind::ContentDiffers, 0};
        return false;
    case hostio::PlaceResult::Failed:
        break;
    }
    failure_ = {LzFailure::Kind::System, h->pending->error()};
    return false;
}

void MspackLz::done() {
    // close erases the entry, so the loop takes the first one anew each time. Setting failed makes
    // close discard a created file; on a reading handle it changes nothing.
    while (!handles_.empty()) {
        const int id = handles_.begin()->first;
        handles_.begin()->second->failed = true;
        close(id);
    }
    engine_.reset();
}

} // namespace talora
