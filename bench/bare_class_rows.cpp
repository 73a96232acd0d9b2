// The floor under the memory of `talovue --summary --format csv`: a program
// on the same Qt runtime (it makes a QCoreApplication) that lists a folder,
// sorts its *.REP names, reads each file once, whole, and streams one CSV
// line per file (its name and its lines 1, 3, 4 and 5 in UTF-8) to the
// output. It keeps the sorted names and nothing of the sheets.
//
//   bare_class_rows FOLDER
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// Latin-1 to UTF-8, enough for a floor: the shape of the work, not its exactness.
void appendUtf8(std::string& out, const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_class_rows FOLDER\n");
        return 2;
    }
    DIR* dir = ::opendir(argv[1]);
    if (dir == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> names;
    for (const dirent* entry; (entry = ::readdir(dir)) != nullptr;) {
        const std::size_t n = std::strlen(entry->d_name);
        if (n >= 4 && ::strcasecmp(entry->d_name + n - 4, ".REP") == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::string path;
    std::string line;
    char buffer[4096];
    for (const auto& name : names) {
        path = std::string(argv[1]) + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (got <= 0) {
            continue;
        }
        line = name;
        const char* at = buffer;
        const char* const end = buffer + got;
        for (int number = 1; number <= 5 && at < end; ++number) {
            const char* stop = std::find(at, end, '\r');
            if (number != 2) {
                line += ',';
                appendUtf8(line, at, stop);
            }
            at = std::min(end, stop + 2);
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}
