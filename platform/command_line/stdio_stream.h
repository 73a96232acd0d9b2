#pragma once
// C's stdout and stderr as C++ streams, made only where a command writes:
// what std::cout and std::cerr are (they write through C's streams too),
// without <iostream>, which sets up every standard stream and the C++
// locale at the program's start, half a megabyte of a window's start that
// writes nothing.

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace talora {

// Every character straight to the C stream, as the standard streams do
// when they are in step with C's (the default).
class StdioBuffer final : public std::streambuf {
public:
    explicit StdioBuffer(std::FILE* file) : file_(file) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return std::fflush(file_) == 0 ? traits_type::not_eof(c) : traits_type::eof();
        }
        return std::putc(c, file_);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
    }
    int sync() override { return std::fflush(file_); }

private:
    std::FILE* file_;
};

class StdioStream final : public std::ostream {
public:
    explicit StdioStream(std::FILE* file) : std::ostream(nullptr), buffer_(file) {
        rdbuf(&buffer_);
    }

private:
    StdioBuffer buffer_;
};

// Standard output and error as std::cout and std::cerr behave: the error
// unbuffered, and the output flushed before each error is written.
struct StandardStreams {
    StdioStream out{stdout};
    StdioStream err{stderr};
    StandardStreams() {
        err.setf(std::ios_base::unitbuf);
        err.tie(&out);
    }
};

} // namespace talora
