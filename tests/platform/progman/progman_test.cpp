/*
 * Checks how a Program Manager command travels from its text to the freedesktop files it leaves
 * behind. The first tests take the parts in turn: the parser that splits a bracketed command, the
 * conversation that forwards commands to a service once it is linked, and the setting that picks a
 * service. The XdgMenus tests then hand whole commands to an XdgProgramManager working in a
 * temporary folder and read back the directory, menu and desktop entry files. A group has to be
 * created before its items, since an item without a group is dropped.
 */
#include "ansi.h"
#include "dde_conversation.h"
#include "progman_commands.h"
#include "temp_folder.h"
#include "xdg_program_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace talora {
namespace {

using testing::readText;
using testing::szddLiterals;
using testing::TempFolder;
namespace fs = std::filesystem;

// Keeps the commands a conversation lets through. The log belongs to the test, because the
// conversation takes ownership of the service and the test has no other way back to it.
class RecordingService final : public CommandService {
public:
    explicit RecordingService(std::vector<std::string>& log) : log_(log) {}
    void execute(std::string_view command) noexcept override { log_.emplace_back(command); }

private:
    std::vector<std::string>& log_;
};

TEST(ProgmanCommands, ParsesTheCommandLanguage) {
    struct Case {
        const char* text;
        const char* name;
        std::vector<std::string> arguments;
    };
    // Empty parentheses give one empty argument, not none. Quotes keep a comma inside an argument
    // and are then removed, and the first closing parenthesis of C:\A(1)\B.EXE does not end the
    // argument.
    const Case cases[] = {
        {"[CreateGroup(Brevia pour Windows)]", "CreateGroup", {"Brevia pour Windows"}},
        {"[CreateGroup()]", "CreateGroup", {""}},
        {"[AddItem(C:\\TALORA\\TALOXE.EXE)]", "AddItem", {"C:\\TALORA\\TALOXE.EXE"}},
        {"[AddItem(C:\\A,Titre)]", "AddItem", {"C:\\A", "Titre"}},
        {"[AddItem(\"C:\\A,B.EXE\")]", "AddItem", {"C:\\A,B.EXE"}},
        {"[AddItem(C:\\A(1)\\B.EXE)]", "AddItem", {"C:\\A(1)\\B.EXE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseProgmanCommand(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->name, c.name);
        EXPECT_EQ(parsed->arguments, c.arguments);
    }
    // A command cut short must give nothing at all, not a shortened argument, or a group would be
    // made under half its name.
    for (const char* bad : {"", "CreateGroup(x)", "[CreateGroup(x]", "[CreateGroup x]", "[(x)]",
                            "[AddItem(\"x)]", "[CreateGroup(Brevia pour Windo"}) {
        EXPECT_FALSE(parseProgmanCommand(bad)) << bad;
    }
}

TEST(ProgmanConversation, OpensOnlyForProgmanAndSendsAtMost255Characters) {
    std::vector<std::string> log;
    ProgmanConversation conversation(std::make_unique<RecordingService>(log));
    EXPECT_FALSE(conversation.isOpen());
    conversation.executeMacro("[CreateGroup(A)]", false); // not open yet: nothing
    EXPECT_FALSE(conversation.setLink("PROGMAN", "OTHER"));
    EXPECT_TRUE(conversation.setLink("progman", "PROGMAN"));
    // This text is 9 + 300 + 2 = 311 characters long, so the cut at 255 loses 54 of the x and the
    // closing parenthesis and bracket.
    const std::string longText = "[AddItem(" + std::string(300, 'x') + ")]";
    conversation.executeMacro(longText, false);
    // The explicit length of 11 keeps the zero byte and the tail in the string; what is sent has
    // to stop at the zero byte, after 6 characters.
    conversation.executeMacro(std::string("[A(b)]\0tail", 11), false);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], longText.substr(0, 255));
    EXPECT_EQ(log[1], "[A(b)]");

    // Nobody answering: the conversation stays closed and sends nothing.
    ProgmanConversation nobody(nullptr);
    EXPECT_FALSE(nobody.setLink("PROGMAN", "PROGMAN"));
    nobody.executeMacro("[CreateGroup(A)]", false);
}

TEST(ProgmanSetting, OffTraceAndUnknownValues) {
    // Off gives neither service nor error, whereas an unknown value gives no service and an error
    // that names the setting. The error is what tells the two apart.
    EXPECT_EQ(progmanServiceFor("off", {}).service, nullptr);
    EXPECT_TRUE(progmanServiceFor("off", {}).error.empty());
    const auto unknown = progmanServiceFor("dde", {});
    EXPECT_EQ(unknown.service, nullptr);
    EXPECT_NE(unknown.error.find("TALORA_PROGMAN"), std::string::npos);
    EXPECT_FALSE(progmanServiceFor("trace:", {}).error.empty());

    TempFolder temp;
    const std::string file = temp.prefix() + "trace.txt";
    auto trace = progmanServiceFor(("trace:" + file).c_str(), {});
    ASSERT_NE(trace.service, nullptr);
    trace.service->execute("[CreateGroup(Brevia pour Windows)]");
    trace.service->execute("[AddItem(C:\\TALORA\\G\xC9O.EXE)]"); // "É" in the code page
    // One line per command, in UTF-8: the single code page byte C9 comes out as the two bytes C3
    // 89.
    EXPECT_EQ(readText(file),
              "[CreateGroup(Brevia pour Windows)]\n[AddItem(C:\\TALORA\\G\xC3\x89O.EXE)]\n");
}

// Gives each test a manager that writes under its own temporary folder. The order of the members
// matters: the two folder paths are built from temp and the service from those paths, so temp has
// to be declared first and service last.
class XdgMenus : public ::testing::Test {
protected:
    XdgMenus()
        : data(temp.path() / "data"), config(temp.path() / "config"),
          service(XdgFolders{data.string(), config.string()},
                  [this](std::string_view dos) { return mapped(dos); }) {}

    std::optional<std::string> mapped(std::string_view dos) const {
        if (dos.substr(0, 3) != "C:\\") {
            return std::nullopt;
        }
        std::string path = (temp.path() / "c").string() + "/";
        for (const char ch : dos.substr(3)) {
            path += ch == '\\' ? '/' : ch;
        }
        return ansiToUtf8(path);
    }

    // Output counts as a failure even when the exit status is 0, so that the validator's warnings
    // do not pass unseen. The assertion on existence leaves this helper alone, not the test that
    // called it.
    static void expectValid(const fs::path& file) {
        ASSERT_TRUE(fs::exists(file)) << file;
        const auto [status, output] = run("desktop-file-validate '" + file.string() + "' 2>&1");
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "") << "desktop-file-validate (Debian desktop-file-utils) on " << file;
    }

    // The exit status and output of a shell command.
    static std::pair<int, std::string> run(const std::string& command) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return {-1, "popen"};
        }
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        // pclose gives the status in the form of wait, where an exit code of 1 shows as 256, so
        // callers compare it with 0.
        return {::pclose(pipe), output};
    }

    // A program file on drive C.
    void makeProgram(std::string_view dos) const {
        // The path must be on drive C: mapped gives no value for another drive, and that is not
        // checked here.
        const fs::path file(*mapped(dos));
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
    }

    TempFolder temp;
    fs::path data;
    fs::path config;
    XdgProgramManager service;
};

TEST_F(XdgMenus, GroupAndItemBecomeASubmenuWithItsEntry) {
    service.execute("[CreateGroup(Brevia pour Windows)]");
    service.execute("[AddItem(C:\\TALORA\\TALOXE.EXE)]");
    // The group's title gives the file names, with an underscore for each blank. The item has no
    // title, so its file and its Name come from the program's name without the extension.
    const fs::path directory = data / "desktop-directories/talora-Brevia_pour_Windows.directory";
    const fs::path menu = config / "menus/applications-merged/talora-Brevia_pour_Windows.menu";
    const fs::path entry = data / "applications/talora-TALOXE.desktop";
    expectValid(directory);
    expectValid(entry);
    EXPECT_NE(readText(directory).find("\nName=Brevia pour Windows\n"), std::string::npos);
    const std::string desktop = readText(entry);
    // The line feeds around the expected text make it match a whole line, so a longer value does
    // not pass.
    EXPECT_NE(
        desktop.find("\nExec=env \"" + (temp.path() / "c/TALORA/TALOXE.EXE").string() + "\"\n"),
        std::string::npos)
        << desktop;
    EXPECT_NE(desktop.find("\nName=TALOXE\n"), std::string::npos) << desktop;
    // Listed by the group's menu alone: no category of the desktops' own.
    EXPECT_EQ(desktop.find("\nCategories="), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nGenericName=Passation de QCM\n"), std::string::npos) << desktop;
    // The class of TALOXE's windows, as the package's entry has it.
    EXPECT_NE(desktop.find("\nStartupWMClass=TALOXE\n"), std::string::npos) << desktop;
    const std::string m = readText(menu);
    EXPECT_NE(m.find("<Name>Brevia pour Windows</Name>"), std::string::npos) << m;
    EXPECT_NE(m.find("<Directory>talora-Brevia_pour_Windows.directory</Directory>"),
              std::string::npos);
    EXPECT_NE(m.find("<Filename>talora-TALOXE.desktop</Filename>"), std::string::npos);

    // A later run into the same group keeps the first item.
    XdgProgramManager again(XdgFolders{data.string(), config.string()},
                            [this](std::string_view dos) { return mapped(dos); });
    // A new manager knows nothing of the first run, so TALOXE can only be kept by reading the menu
    // already on the disk.
    again.execute("[CreateGroup(Brevia pour Windows)]");
    again.execute("[AddItem(C:\\TALORA\\TALOVUE.EXE)]");
    const std::string both = readText(menu);
    EXPECT_NE(both.find("talora-TALOXE.desktop"), std::string::npos) << both;
    EXPECT_NE(both.find("talora-TALOVUE.desktop"), std::string::npos) << both;
}

// An item listed with markup in an earlier menu (by hand, or by another
// tool) is written back as it was, not escaped once more on every run.
TEST_F(XdgMenus, ItemsOfAnEarlierMenuAreKeptAsTheyWere) {
    const fs::path menu = config / "menus/applications-merged/talora-G.menu";
    fs::create_directories(menu.parent_path());
    {
        // The braces close the stream, and so write the text out, before a manager reads the file.
        std::ofstream out(menu);
        out << "<Menu><Name>Applications</Name><Menu><Name>G</Name><Include>"
               "<Filename>a&amp;b.desktop</Filename><Filename>c&lt;d&gt;.desktop</Filename>"
               "</Include></Menu></Menu>\n";
    }
    // Several runs, because a text escaped once too often would grow longer each time.
    for (int run = 0; run < 3; ++run) {
        XdgProgramManager later(XdgFolders{data.string(), config.string()},
                                [this](std::string_view dos) { return mapped(dos); });
        later.execute("[CreateGroup(G)]");
        later.execute("[AddItem(C:\\TALORA\\TALOXE.EXE)]");
    }
    const std::string m = readText(menu);
    EXPECT_NE(m.find("<Filename>a&amp;b.desktop</Filename>"), std::string::npos) << m;
    EXPECT_NE(m.find("<Filename>c&lt;d&gt;.desktop</Filename>"), std::string::npos) << m;
    EXPECT_EQ(m.find("&amp;amp;"), std::string::npos) << m;
    // The same position from both ends means that the item, added three times, does not stand
    // there more than once.
    EXPECT_EQ(m.find("talora-TALOXE.desktop"), m.rfind("talora-TALOXE.desktop")) << m;
}

// The menus of Debian's GNOME (and GNOME Flashback), KDE Plasma, Xfce and
// MATE, read by a freedesktop menu reader: each item once, in its group,
// under Education; the group's own entry for taking the installation away
// with them.
TEST_F(XdgMenus, EachItemIsListedOnceInItsGroupUnderEducationOnEveryDesktop) {
    // TALOSET has to exist for the last item: without the file, the service would take the
    // arguments for part of the path.
    for (const char* program : {"TALOVUE", "TALOXE.EXE", "TALOEDIT", "TALOSET"}) {
        makeProgram(std::string("C:\\TALORA\\") + program);
    }
    service.execute("[CreateGroup(TALORA)]");
    service.execute("[AddItem(C:\\TALORA\\TALOVUE)]");
    service.execute("[AddItem(C:\\TALORA\\TALOXE.EXE)]");
    service.execute("[AddItem(C:\\TALORA\\TALOEDIT)]");
    service.execute(
        "[AddItem(C:\\TALORA\\TALOSET --uninstall --drive C --window,D\xE9sinstaller)]");
    const char* const entries[] = {"talora-TALOVUE.desktop", "talora-TALOXE.desktop",
                                   "talora-TALOEDIT.desktop", "talora-D_sinstaller.desktop"};
    for (const char* entry : entries) {
        expectValid(data / "applications" / entry);
    }
    // Empty system folders keep the programs and menus installed on the machine out of the result,
    // apart from the desktop's own menu file read below.
    const fs::path system = temp.path() / "system";
    fs::create_directories(system);
    fs::create_directories(temp.path() / "no-data");
    for (const char* desktop : {"gnome", "kf5", "xfce", "mate"}) {
        SCOPED_TRACE(desktop);
        const fs::path menu =
            fs::path("/etc/xdg/menus") / (std::string(desktop) + "-applications.menu");
        ASSERT_TRUE(fs::exists(menu))
            << menu << ": Debian packages gnome-menus, libkf5service-data, libgarcon-common, "
            << "mate-menus (scripts/install-deps)";
        for (const char* entry : entries) {
            const std::string command =
                "env XDG_CONFIG_HOME='" + config.string() + "' XDG_DATA_HOME='" + data.string() +
                "' XDG_CONFIG_DIRS='" + system.string() + "' XDG_DATA_DIRS='" +
                (temp.path() / "no-data").string() + "' /usr/bin/python3 " TALORA_MENU_CHECK " " +
                entry + " '" + menu.string() + "' 2>&1";
            const auto [status, output] = run(command);
            EXPECT_EQ(status, 0) << output;
            EXPECT_EQ(output, menu.string() + "\t/Education/TALORA\n") << entry;
        }
    }
}

// A command line is the program's path, blanks and all, then its arguments;
// each argument is quoted on its own, as the program's path is.
TEST_F(XdgMenus, ACommandLineGivesItsProgramAndItsArguments) {
    // Both programs are on the disk, which lets the service find where a path with blanks ends.
    // NEUF is not made, for the last case.
    makeProgram("C:\\MES PROGS\\TALOSET");
    makeProgram("C:\\MES PROGS\\A B.EXE");
    service.execute("[CreateGroup(G)]");
    const fs::path c = temp.path() / "c";
    struct Case {
        const char* item;
        const char* entry;
        std::string arguments; // after "Exec=env "
    };
    // In the third case the argument passes two levels of escaping, the quoting of Exec and that
    // of string values. The percent sign is doubled, $ and the backquote get a backslash that is
    // doubled in turn, and one backslash becomes four. The two blanks in the first case do not
    // make an empty argument.
    const Case cases[] = {
        {"[AddItem(C:\\MES PROGS\\TALOSET --uninstall  --drive C,Un)]", "talora-Un.desktop",
         "\"" + (c / "MES PROGS/TALOSET").string() + "\" \"--uninstall\" \"--drive\" \"C\""},
        // A program whose own name holds a blank.
        {"[AddItem(C:\\MES PROGS\\A B.EXE,Deux)]", "talora-Deux.desktop",
         "\"" + (c / "MES PROGS/A B.EXE").string() + "\""},
        {"[AddItem(C:\\MES PROGS\\A B.EXE 50%$`\\x,Trois)]", "talora-Trois.desktop",
         "\"" + (c / "MES PROGS/A B.EXE").string() + "\" \"50%%\\\\$\\\\`\\\\\\\\x\""},
        // Nothing on the disk: the whole line, as before.
        {"[AddItem(C:\\MES PROGS\\NEUF --x,Quatre)]", "talora-Quatre.desktop",
         "\"" + (c / "MES PROGS/NEUF --x").string() + "\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.item);
        service.execute(test.item);
        const fs::path entry = data / "applications" / test.entry;
        expectValid(entry);
        const std::string desktop = readText(entry);
        EXPECT_NE(desktop.find("\nExec=env " + test.arguments + "\n"), std::string::npos)
            << desktop;
    }
    const std::string uninstall = readText(data / "applications/talora-Un.desktop");
    EXPECT_NE(uninstall.find("\nGenericName=Désinstallation de TALORA\n"), std::string::npos)
        << uninstall;
    EXPECT_EQ(uninstall.find("StartupWMClass"), std::string::npos) << uninstall;
}

TEST_F(XdgMenus, AwkwardNamesStaySafeAndValid) {
    // Accents (code page bytes), markup, "`", "$", "%", a blank and a
    // parenthesis: file names made safe, values escaped, still valid.
    service.execute("[CreateGroup(G\xE9o & <Co>)]");
    service.execute("[AddItem(C:\\MES PROGS\\A$B%`(1)\\T\xC9ST.EXE)]");
    // The accented letter gives one underscore, although UTF-8 would need two bytes for it; the
    // blank, the ampersand, the next blank and the opening angle bracket give the four in a row.
    const fs::path directory = data / "desktop-directories/talora-G_o____Co_.directory";
    const fs::path entry = data / "applications/talora-T_ST.desktop";
    expectValid(directory);
    expectValid(entry);
    // A desktop entry keeps the ampersand and angle brackets as they are, while the menu is XML
    // and needs them escaped.
    EXPECT_NE(readText(directory).find("Name=G\xC3\xA9o & <Co>\n"), std::string::npos);
    EXPECT_NE(readText(config / "menus/applications-merged/talora-G_o____Co_.menu")
                  .find("<Name>G\xC3\xA9o &amp; &lt;Co&gt;</Name>"),
              std::string::npos);
    const std::string desktop = readText(entry);
    EXPECT_NE(desktop.find("Exec=env \"" + (temp.path() / "c").string() +
                           "/MES PROGS/A\\\\$B%%\\\\`(1)/T\xC3\x89ST.EXE\"\n"),
              std::string::npos)
        << desktop;
    // Nothing outside the three folders, every name with the prefix.
    for (const auto& e : fs::recursive_directory_iterator(temp.path())) {
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().filename().string().rfind("talora-", 0), 0u) << e.path();
        }
    }
}

TEST_F(XdgMenus, ItemsWithoutGroupOrDriveAndOtherCommandsAreDropped) {
    service.execute("[AddItem(C:\\TALORA\\TALOXE.EXE)]"); // no group yet
    service.execute("[CreateGroup(G)]");
    service.execute("[AddItem(Z:\\TALORA\\TALOXE.EXE)]"); // no such drive
    service.execute("[DeleteGroup(G)]");
    service.execute("[AddItem(C:\\TALORA\\TALOXE.EXE"); // cut short
    // The folder itself is absent: it is made when an item is written, not when a group is.
    EXPECT_FALSE(fs::exists(data / "applications"));
    EXPECT_EQ(readText(config / "menus/applications-merged/talora-G.menu").find("<Filename>"),
              std::string::npos);
}

} // namespace
} // namespace talora
