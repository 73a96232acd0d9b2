// TALOVUE's command line over any arguments (any bytes, not only UTF-8),
// against the options read a second time here: "--NAME" or "--NAME=VALUE"
// for the long options, "-h" and "-v" alone, each option once, a value
// option takes the next argument when it has no "=", "--" ends the options,
// anything else that starts with "-" (but "-" alone) is an error. Then the
// command's file count, the options that go with one command only, the
// format, and the bytes of every file name, which must come back exactly as
// given.
//
// Input: the arguments, separated by zero bytes.
#include "command_line.h"
#include "fuzz_support.h"

#include <set>

using namespace talora;
using namespace talora::fuzzing;
using Mode = TalovueOptions::Mode;

namespace {

struct Expected {
    bool error = false;
    std::set<std::string> flags;
    std::vector<std::string> files;
    std::string printer = "default", format = "text", output, classList;
};

Expected read(const std::vector<std::string>& args) {
    static const std::set<std::string> flags = {"help",    "version",   "results",          "show",
                                                "print",   "print-all", "summary",          "stats",
                                                "answers", "export",    "report-scale-mark"};
    static const std::set<std::string> valued = {"printer", "format", "output", "class-list"};
    Expected e;
    std::set<std::string> seen;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            e.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name;
        bool hasValue = false;
        if (a[1] == '-') {
            const std::size_t eq = a.find('=');
            name = a.substr(2, eq == std::string::npos ? eq : eq - 2);
            hasValue = eq != std::string::npos;
            if (flags.count(name) == 0 && valued.count(name) == 0) {
                e.error = true; // "--h" and "--v" too: a long name is long
                continue;
            }
        } else if (a == "-h" || a == "-v") {
            name = a == "-h" ? "help" : "version";
        } else {
            e.error = true; // one letter only after a single "-"
            continue;
        }
        if (!seen.insert(name).second) {
            e.error = true; // given twice
        }
        if (flags.count(name) != 0) {
            e.error = e.error || hasValue;
            e.flags.insert(name);
            continue;
        }
        std::string value;
        if (hasValue) {
            value = a.substr(a.find('=') + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            e.error = true;
        }
        (name == "printer"  ? e.printer
         : name == "format" ? e.format
         : name == "output" ? e.output
                            : e.classList) = value;
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && args.size() < 12) {
        const std::size_t end = rest.find('\0');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    QStringList arguments{QStringLiteral("talovue")};
    for (const auto& a : args) {
        const QString argument = argumentFromBytes(a);
        FUZZ_CHECK(argumentBytes(argument) == a); // a name comes back as its bytes
        arguments << argument;
    }

    const TalovueOptions options = parseTalovueOptions(arguments);
    const Expected e = read(args);
    if (e.error) {
        FUZZ_CHECK(options.mode == Mode::Error);
        FUZZ_CHECK(!options.message.empty());
        return 0;
    }
    if (e.flags.count("help") != 0) {
        FUZZ_CHECK(options.mode == Mode::Help && !options.message.empty());
        return 0;
    }
    if (e.flags.count("version") != 0) {
        FUZZ_CHECK(options.mode == Mode::Version && !options.message.empty());
        return 0;
    }
    struct Command {
        const char* name;
        Mode mode;
        std::size_t files;
    };
    static const Command commands[] = {
        {"results", Mode::Results, 2},    {"show", Mode::Show, 2},       {"print", Mode::Print, 2},
        {"print-all", Mode::PrintAll, 1}, {"summary", Mode::Summary, 1}, {"stats", Mode::Stats, 1},
        {"answers", Mode::Answers, 1},    {"export", Mode::Export, 1}};
    const Command* chosen = nullptr;
    int count = 0;
    for (const auto& c : commands) {
        if (e.flags.count(c.name) != 0) {
            chosen = &c;
            ++count;
        }
    }
    const Mode mode = chosen != nullptr ? chosen->mode : Mode::Window;
    const bool bad = count > 1 || (chosen != nullptr && e.files.size() != chosen->files) ||
                     (chosen == nullptr && e.files.size() > 1) ||
                     (!e.classList.empty() && mode != Mode::Summary && mode != Mode::Answers &&
                      mode != Mode::Export) ||
                     (e.flags.count("report-scale-mark") != 0 && mode != Mode::Print &&
                      mode != Mode::PrintAll) ||
                     (!e.output.empty() && mode != Mode::Export) ||
                     (mode == Mode::Export && e.output.empty()) ||
                     (e.format != "text" && e.format != "csv");
    if (bad) {
        FUZZ_CHECK(options.mode == Mode::Error && !options.message.empty());
        return 0;
    }
    FUZZ_CHECK(options.mode == mode);
    FUZZ_CHECK(options.output == e.output && options.classList == e.classList);
    FUZZ_CHECK(options.files == e.files);
    FUZZ_CHECK(options.printer == e.printer);
    FUZZ_CHECK(options.format == e.format);
    FUZZ_CHECK(options.reportScaleMark == (e.flags.count("report-scale-mark") != 0));
    return 0;
}
