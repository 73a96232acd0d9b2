// The "pdf:" printer's file naming over any job titles: each name is the
// counter on four digits or more, then "-" and the title's plain letters,
// digits, blanks, "-" and "_" (no blank at either end, no two together, at
// most 64 bytes), then ".pdf", never a path. Printed into a folder that
// already holds files of the names the jobs would take (one of them a link
// to a file outside), every job makes one new PDF file there under a name
// of its own: nothing outside the folder, nothing there replaced or written
// through, no name twice.
//
// Input: byte 0 the counter of the direct naming checks (x 997), byte 1 bits
// which of the first names are taken beforehand; then the job titles, one a
// line (at most six).
#include "fuzz_support.h"
#include "pdf_printer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>

using namespace talora;
using namespace talora::fuzzing;
namespace fs = std::filesystem;

namespace {

const fs::path& sandbox() {
    static const fs::path root = makeSandbox("pdf");
    return root;
}

bool nameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_';
}

// Whether the title keeps at least one byte that gives a plain letter or
// digit (an accented letter, a ligature: almost every byte from 0xC0).
bool checkName(const std::string& name, int counter) {
    FUZZ_CHECK(!name.empty() && name.find('/') == std::string::npos);
    FUZZ_CHECK(name.size() > 4 && name.ends_with(".pdf"));
    std::string digits = std::to_string(counter);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    FUZZ_CHECK(name.rfind(digits, 0) == 0);
    const std::string rest = name.substr(digits.size(), name.size() - digits.size() - 4);
    if (rest.empty()) {
        return false;
    }
    FUZZ_CHECK(rest[0] == '-');
    const std::string title = rest.substr(1);
    FUZZ_CHECK(!title.empty() && title.size() <= 64);
    FUZZ_CHECK(title.front() != ' ' && title.back() != ' ');
    FUZZ_CHECK(title.find("  ") == std::string::npos);
    for (const char c : title) {
        FUZZ_CHECK(nameByte(c));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "pdf_naming_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int counter = data[0] * 997;
    const std::uint8_t taken = data[1];
    std::vector<std::string> titles;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    while (titles.size() < 6) {
        const std::size_t end = rest.find('\n');
        titles.emplace_back(rest.substr(0, std::min<std::size_t>(end, 300)));
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }

    for (const auto& title : titles) {
        const std::string name = pdfFileName(counter, title);
        const bool titled = checkName(name, counter);
        // A title with a plain letter or digit keeps it.
        const bool plain =
            std::any_of(title.begin(), title.end(), [](char c) { return nameByte(c) && c != ' '; });
        FUZZ_CHECK(!plain || titled);
    }

    const fs::path root = sandbox();
    const fs::path folder = root / "rapports";
    const fs::path outside = root / "dehors";
    fs::remove_all(folder);
    fs::remove_all(outside);
    fs::create_directories(folder);
    fs::create_directories(outside);
    // The names of the first jobs, taken beforehand: a file, or a link to a
    // file outside that does not exist yet.
    std::set<std::string> before;
    for (std::size_t i = 0; i < titles.size() && i < 4; ++i) {
        const int bits = (taken >> (2 * i)) & 3;
        const std::string name = pdfFileName(static_cast<int>(i) + 1, titles[i]);
        if (bits == 1) {
            writeFile(folder / name, "ancien");
            before.insert(name);
        } else if (bits == 2) {
            fs::create_symlink(outside / "cible.pdf", folder / name);
            before.insert(name);
        }
    }

    {
        PdfPrinter printer(folder);
        for (const auto& title : titles) {
            printer.setTitle(title);
            FUZZ_CHECK(printer.beginDoc());
            FUZZ_CHECK(printer.setFontName("Arial") && printer.setFontSize(10));
            FUZZ_CHECK(printer.textOut(70, 100, title));
            FUZZ_CHECK(printer.endDoc());
            const std::string made = printer.lastFile().filename().string();
            FUZZ_CHECK(printer.lastFile().parent_path() == folder);
            FUZZ_CHECK(before.count(made) == 0);
            checkName(made, std::stoi(made.substr(0, made.find_first_not_of("0123456789"))));
        }
        printer.endRun();
    }

    std::size_t made = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (before.count(name) != 0) {
            if (entry.is_symlink()) {
                FUZZ_CHECK(fs::read_symlink(entry.path()) == outside / "cible.pdf");
            } else {
                FUZZ_CHECK(readFile(entry.path()) == "ancien");
            }
            continue;
        }
        ++made;
        FUZZ_CHECK(!entry.is_symlink() && entry.is_regular_file());
        FUZZ_CHECK(readFile(entry.path()).rfind("%PDF", 0) == 0);
    }
    FUZZ_CHECK(made == titles.size());
    FUZZ_CHECK(fs::is_empty(outside));
    std::size_t top = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        (void)entry;
        ++top;
    }
    FUZZ_CHECK(top == 2);
    return 0;
}
