// The program menu's merge of a menu file an earlier run (or anyone) left:
// any bytes stand in the group's menu file, then the group is made again and
// an item added. The menu written must be well formed (one group, its
// directory, one element per item), keep every item the old file listed
// under a plain desktop file name, list the new item once, list nothing more
// often than the old file did, and read back as itself: making the group again over it changes
// nothing.
//
// Input: the group's name, a line feed, the item's name, a line feed, then
// the old menu file's bytes.
#include "fuzz_support.h"
#include "xdg_program_manager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace talora;
using namespace talora::fuzzing;
namespace fs = std::filesystem;

namespace {

const fs::path& sandbox() {
    static const fs::path root = makeSandbox("menu");
    return root;
}

// "<Filename>...</Filename>" texts, XML entities undone.
std::vector<std::string> filenames(std::string_view menu) {
    std::vector<std::string> out;
    constexpr std::string_view open = "<Filename>", close = "</Filename>";
    for (std::size_t at = menu.find(open); at != std::string_view::npos; at = menu.find(open, at)) {
        at += open.size();
        const std::size_t end = menu.find(close, at);
        if (end == std::string_view::npos) {
            break;
        }
        std::string text;
        for (std::size_t i = at; i < end; ++i) {
            static const std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool done = false;
            for (const auto& [entity, ch] : entities) {
                if (!done && menu.substr(i, entity.size()) == entity) {
                    text += ch;
                    i += entity.size() - 1;
                    done = true;
                }
            }
            if (!done) {
                text += menu[i];
            }
        }
        out.push_back(text);
        at = end;
    }
    return out;
}

bool plainDesktopName(const std::string& name) {
    return name.size() > 8 && name.ends_with(".desktop") &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
           });
}

std::string safePart(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out.empty() ? "_" : out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\n');
    const std::size_t second =
        first == std::string_view::npos ? first : input.find('\n', first + 1);
    if (second == std::string_view::npos) {
        return 0;
    }
    const std::string group(input.substr(0, std::min<std::size_t>(first, 80)));
    const std::string item(input.substr(first + 1, std::min<std::size_t>(second - first - 1, 40)));
    const std::string_view old = input.substr(second + 1);
    // Names the command syntax could not carry are not this target's matter.
    for (const char c : group + item) {
        if (c == '(' || c == ')' || c == ',' || c == '"' || c == '[' || c == ']' || c == '\0' ||
            c == '\r' || c == '\n') {
            return 0;
        }
    }

    const fs::path root = sandbox();
    fs::remove_all(root / "data");
    fs::remove_all(root / "config");
    const fs::path menus = root / "config" / "menus" / "applications-merged";
    fs::create_directories(menus);
    const fs::path menuFile = menus / ("talora-" + safePart(group) + ".menu");
    writeFile(menuFile, old);

    const std::string program = (root / "c" / "TALORA" / "X.EXE").string();
    XdgProgramManager manager(XdgFolders{(root / "data").string(), (root / "config").string()},
                              [&program](std::string_view) { return program; });
    manager.execute("[CreateGroup(" + group + ")]");
    const std::string command =
        item.empty() ? "[AddItem(C:\\TALORA\\X.EXE)]" : "[AddItem(C:\\TALORA\\X.EXE," + item + ")]";
    manager.execute(command);

    const std::string menu = readFile(menuFile);
    const auto listed = filenames(menu);
    std::size_t opened = 0;
    for (std::size_t at = menu.find('<'); at != std::string::npos; at = menu.find('<', at + 1)) {
        ++opened;
    }
    FUZZ_CHECK(opened == 17 + 2 * listed.size());
    const std::string added = "talora-" + safePart(item.empty() ? "X" : item) + ".desktop";
    const auto before = filenames(old);
    const auto addedBefore = std::count(before.begin(), before.end(), added);
    FUZZ_CHECK(std::count(listed.begin(), listed.end(), added) == std::max<long>(1, addedBefore));
    for (const auto& name : filenames(old)) {
        if (plainDesktopName(name)) {
            FUZZ_CHECK(std::count(listed.begin(), listed.end(), name) >= 1);
        }
    }
    // The merge lists no plain name more often than the old file did (the
    // new item once). (Other names keep their text, control bytes as blanks.)
    for (const auto& name : listed) {
        if (!plainDesktopName(name)) {
            continue;
        }
        const auto now = std::count(listed.begin(), listed.end(), name);
        FUZZ_CHECK(now <= std::max<long>(name == added ? 1 : 0,
                                         std::count(before.begin(), before.end(), name)));
    }

    // Read back by a later run: nothing changes.
    XdgProgramManager later(XdgFolders{(root / "data").string(), (root / "config").string()},
                            [&program](std::string_view) { return program; });
    later.execute("[CreateGroup(" + group + ")]");
    FUZZ_CHECK(readFile(menuFile) == menu);
    // No temporary file is left.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        FUZZ_CHECK(entry.path().filename().string().rfind(".talora-", 0) != 0);
    }
    return 0;
}
