#pragma once
// The "PROGMAN" service on a freedesktop desktop: groups become submenus of
// the applications menu, items become desktop entries listed only there.
// Every file it writes has a "talora-" name and is written atomically:
//   $XDG_DATA_HOME/desktop-directories/talora-GROUP.directory
//   $XDG_CONFIG_HOME/menus/applications-merged/talora-GROUP.menu
//   $XDG_DATA_HOME/applications/talora-ITEM.desktop

#include "dde_conversation.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talora {

struct XdgFolders {
    std::string dataHome;   // e.g. ~/.local/share
    std::string configHome; // e.g. ~/.config
    // From XDG_DATA_HOME, XDG_CONFIG_HOME and HOME; nullopt when neither the
    // variables nor HOME give an absolute folder.
    static std::optional<XdgFolders> fromEnvironment();
};

// The host path behind an item's command line (a DOS path).
using HostPathMapper = std::function<std::optional<std::string>(std::string_view dosPath)>;

// A name made safe for a file name: letters and digits of ASCII, "-" and
// "_" stay, every other byte becomes "_"; an empty name becomes "_".
std::string safeFileNamePart(std::string_view ansiName);

class XdgProgramManager final : public CommandService {
public:
    XdgProgramManager(XdgFolders folders, HostPathMapper hostPathOf)
        : folders_(std::move(folders)), hostPathOf_(std::move(hostPathOf)) {}

    // "[CreateGroup(name)]" makes the group (or finds it) and makes it the
    // active group; "[AddItem(command line[,title])]" adds an item to the
    // active group. Other commands, malformed texts and items with no active
    // group are ignored.
    void execute(std::string_view command) noexcept override;

private:
    void createGroup(const std::string& name);
    void addItem(const std::string& commandLine, const std::string& title);
    bool writeMenu() const;

    XdgFolders folders_;
    HostPathMapper hostPathOf_;
    std::optional<std::string> activeGroup_; // ANSI
    std::vector<std::string> activeItems_;   // desktop file names of the group
};

// Appends each command text as one UTF-8 line to a file.
class TraceProgramManager final : public CommandService {
public:
    explicit TraceProgramManager(std::string file) : file_(std::move(file)) {}
    void execute(std::string_view command) noexcept override;

private:
    std::string file_;
};

struct ProgmanChoice {
    std::unique_ptr<CommandService> service; // nullptr: nobody answers
    std::string error;                       // French, when the setting is not understood
};

// The service that TALORA_PROGMAN chooses: unset or empty, the menu entries;
// "off", none; "trace:FILE", the trace.
ProgmanChoice progmanServiceFor(const char* setting, HostPathMapper hostPathOf);

} // namespace talora
