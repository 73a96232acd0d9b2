// TALOSET's headless command line over any arguments, run for real on a
// sandboxed drive map (C a fresh folder, A the diskette, E a removable drive,
// no program menu), against the arguments read a second time here: an
// unknown option, a flag given a value, a value option at the end, no or
// several source folders, a source the code page cannot write or longer than
// 255 bytes, an install kind other than full or runtime, a drive that is not
// one letter or not offered (C, or a fixed D to G) are bad arguments
// (status 2, and nothing done); help and version print and end with 0;
// anything else runs (0 or 1). Whatever the arguments, nothing outside drive
// C changes, and no temporary file is left.
//
// Input: the arguments, separated by zero bytes.
#include "ansi.h"
#include "fuzz_support.h"
#include "taloset_command.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace talora;
using namespace talora::fuzzing;
namespace fs = std::filesystem;

namespace {

const std::string Script = "[REPERTOIRE]\r\n\\TALORA\r\n[FICHIER]\r\n@_LISEZMOI.TXT "
                           "\\TALORA\\LISEZMOI.TXT\r\n\x1a";
const std::string ReadMe = "Lisez-moi\r\n";

const fs::path& sandbox() {
    static const fs::path root = [] {
        const fs::path r = makeSandbox("taloset");
        fs::create_directories(r / "a");
        fs::create_directories(r / "e");
        writeFile(r / "a" / "LISEZMOI.TXT", ReadMe);
        const std::string drives = "C=" + (r / "c").string() + ";A=" + (r / "a").string() +
                                   ":removable;E=" + (r / "e").string() + ":removable";
        ::setenv("TALORA_DRIVES", drives.c_str(), 1);
        ::setenv("TALORA_PROGMAN", "off", 1);
        return r;
    }();
    return root;
}

// 2: bad arguments; 0: help or version; -1: a run.
int expectedStatus(const std::vector<std::string>& args, bool* printed) {
    static const std::set<std::string> flags = {"h", "help", "v", "version", "yes"};
    std::set<std::string> set;
    std::vector<std::string> positional;
    std::string drive, install;
    bool error = false, optionsEnd = false;
    // An option given twice, under any of its names, is refused.
    const auto note = [&set, &error](const std::string& name) {
        error = !set.insert(name).second || error;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a[1] == '-') {
            const std::size_t eq = a.find('=');
            const std::string name = a.substr(2, eq == std::string::npos ? eq : eq - 2);
            if (flags.count(name) != 0) {
                error = error || eq != std::string::npos;
                note(name.size() == 1 ? (name == "h" ? "help" : "version") : name);
            } else if (name == "drive" || name == "install") {
                std::string value;
                if (eq != std::string::npos) {
                    value = a.substr(eq + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    error = true;
                }
                (name == "drive" ? drive : install) = value;
                note(name);
            } else {
                error = true;
            }
        } else {
            for (std::size_t k = 1; k < a.size(); ++k) {
                if (a[k] == 'h' || a[k] == 'v') {
                    note(a[k] == 'h' ? "help" : "version");
                } else {
                    error = true;
                }
            }
        }
    }
    *printed = false;
    if (error) {
        return 2;
    }
    if (set.count("help") != 0 || set.count("version") != 0) {
        *printed = true;
        return 0;
    }
    if (positional.size() != 1) {
        return 2;
    }
    const auto source = utf8ToAnsi(positional[0]);
    if (!source || source->size() > 255) {
        return 2;
    }
    if (install != "full" && install != "runtime") {
        return 2;
    }
    if (drive.size() != 1 || (drive[0] != 'C' && drive[0] != 'c')) {
        return 2; // the only drive offered is C (A and E are removable)
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = sandbox();
    std::vector<std::string> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && args.size() < 10) {
        const std::size_t end = rest.find('\0');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // Names that are not UTF-8 reach the program as the system decodes them.
    QStringList arguments{QStringLiteral("taloset")};
    for (auto& a : args) {
        a = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())).toStdString();
        arguments << QString::fromStdString(a);
    }

    fs::remove_all(root / "c");
    fs::remove_all(root / "prog");
    fs::create_directories(root / "c");
    fs::create_directories(root / "prog");
    writeFile(root / "prog" / "TALOSET.EXE", "MZ");
    writeFile(root / "prog" / "TALOSET.INF", Script);

    std::istringstream in;
    std::ostringstream out, err;
    TalosetCommand command({in, out, err, false}, (root / "prog" / "TALOSET.EXE").string());
    int naps = 0;
    command.sleepOneSecond = [&naps] { FUZZ_CHECK(++naps < 3); };
    const int status = command.run(arguments);

    bool printed = false;
    const int expected = expectedStatus(args, &printed);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    if (expected >= 0) {
        FUZZ_CHECK(status == expected);
    } else {
        FUZZ_CHECK(status != 2);
    }
    if (status == 2) {
        FUZZ_CHECK(err.str().rfind("taloset : ", 0) == 0 && fs::is_empty(root / "c"));
    }
    if (printed) {
        FUZZ_CHECK(!out.str().empty() && fs::is_empty(root / "c"));
    }
    // The diskette and the other drive are as they were; every file on C is
    // the read-me, but for the installer's list of what it installed; no
    // temporary name anywhere.
    FUZZ_CHECK(readFile(root / "a" / "LISEZMOI.TXT") == ReadMe);
    FUZZ_CHECK(fs::is_empty(root / "e"));
    std::size_t top = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        (void)entry;
        ++top;
    }
    FUZZ_CHECK(top == 4); // a, c, e, prog
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        FUZZ_CHECK(entry.path().filename().string().rfind(".talora-", 0) != 0);
        if (entry.is_regular_file() && entry.path().string().rfind((root / "c").string(), 0) == 0 &&
            entry.path().filename() != "TALOSET.LST") { // the list of what was installed
            FUZZ_CHECK(readFile(entry.path()) == ReadMe);
        }
    }
    return 0;
}
