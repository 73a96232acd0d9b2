#pragma once
// The "PROGMAN" service on a freedesktop desktop: groups become submenus of
// the Education menu (on desktops that merge "applications-merged"), items
// become desktop entries listed there once (with no category of the
// desktops', which would list them a second time; a desktop that does not
// merge the group lists them among its other programs), with French
// comments and icons of ours installed into the user's hicolor theme. Every
// file it writes has a "talora-" name and is written atomically:
//   $XDG_DATA_HOME/desktop-directories/talora-GROUP.directory
//   $XDG_CONFIG_HOME/menus/applications-merged/talora-GROUP.menu
//   $XDG_DATA_HOME/applications/talora-ITEM.desktop
//   $XDG_DATA_HOME/icons/hicolor/SIZE/apps/talora-NAME.png (and .svg)

#include "dde_conversation.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One file of an icon theme: its path under the theme's folder
// ("48x48/apps/talora-talovue.png") and its bytes.
struct IconFile {
    std::string path;
    std::string_view bytes;
};
using IconSet = std::vector<IconFile>;

// What the menu entries get beyond the commands.
struct MenuExtras {
    // The TALORA_DRIVES value the items' programs are started with (the
    // drive map of the installation); empty: none given.
    std::string driveSetting;
    // The icons to install: "talora-NAME" for an item NAME (lower case),
    // "talora-group" for the groups and for items without an icon of their own.
    IconSet icons;
};

// A name made safe for a file name: letters and digits of ASCII, "-" and
// "_" stay, every other byte becomes "_"; an empty name becomes "_".
std::string safeFileNamePart(std::string_view ansiName);

class XdgProgramManager final : public CommandService {
public:
    XdgProgramManager(XdgFolders folders, HostPathMapper hostPathOf, MenuExtras extras = {})
        : folders_(std::move(folders)), hostPathOf_(std::move(hostPathOf)),
          extras_(std::move(extras)) {}

    // "[CreateGroup(name)]" makes the group (or finds it) and makes it the
    // active group; "[AddItem(command line[,title])]" adds an item to the
    // active group. The command line is a program's path, which may hold
    // blanks, then its arguments: when the whole line names no file but a
    // part of it ending before a blank does, the shortest such part is the
    // program and the rest, split at blanks, its arguments. Other commands,
    // malformed texts and items with no active group are ignored.
    void execute(std::string_view command) noexcept override;
    [[nodiscard]] std::vector<std::string> filesWritten() const override { return written_; }

private:
    // Writes one file of the menu atomically and keeps its path.
    bool write(const std::string& folder, const std::string& name, std::string_view bytes) const;
    void createGroup(const std::string& name);
    void addItem(const std::string& commandLine, const std::string& title);
    bool writeMenu() const;
    // Installs the icon of that name; false when the set has none.
    bool installIcon(const std::string& name) const;

    XdgFolders folders_;
    HostPathMapper hostPathOf_;
    MenuExtras extras_;
    std::optional<std::string> activeGroup_; // ANSI
    std::vector<std::string> activeItems_;   // desktop file names of the group
    mutable std::vector<std::string> written_;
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
ProgmanChoice progmanServiceFor(const char* setting, HostPathMapper hostPathOf,
                                MenuExtras extras = {});

} // namespace talora
