#pragma once
// taloset SOURCE --drive X --install full|runtime [--yes] [--unchecked]
//
// Runs the installer's start button without its window. Message boxes go to
// standard error as "Caption: text", their detail on the next line; notes as
// "Remarque : text". A diskette already there (in SOURCE, or as DISKn beside
// SOURCE's DISK1) is not asked for. Otherwise the diskette prompt waits for
// Enter; once standard input has ended it comes back once a second until the
// label file appears; with --yes (nobody to insert it) the run ends there.
// --unchecked silences the note on a set without check list.
//
// taloset --uninstall [--drive X] [--window] takes away what the installations
// on drive X (C by default) wrote, as their list TALOSET.LST says; with
// --window (the menu's item "Désinstaller") it asks first and shows its
// messages in the windows a front end gives. The drive map, the program menu
// and its folders come from TALORA_DRIVES, TALORA_PROGMAN and the XDG
// variables. Exit status (exit_status.h): Ok "Installation terminée",
// Failed "Erreur à l'installation", UsageError bad arguments or settings.

#include "message_boxes.h"

#include <QStringList>

#include <functional>
#include <iosfwd>
#include <string>

namespace talora {

class TalosetCommand {
public:
    struct Streams {
        std::istream& in;
        std::ostream& out;
        std::ostream& err;
        bool errIsTerminal = false; // progress is shown on a terminal only
        // The descriptor behind `in` (0 for the program's standard input), or
        // -1: the wait for Enter then also ends on Ctrl-C or SIGTERM.
        int inDescriptor = -1;
    };

    // programFile: the running installer's program file (host path). The
    // script is looked for beside it, and it is deleted after a run.
    TalosetCommand(Streams streams, std::string programFile);

    // True when the arguments ask for the headless installer (or its help or
    // version) rather than the window. So does any option that is not one of
    // Qt's own window options: the headless parser then names it in French
    // instead of the window taking it for the source folder.
    static bool wantsHeadless(const QStringList& arguments);

    // arguments[0] is the program's name, as QCoreApplication::arguments().
    int run(const QStringList& arguments);

    // The pause between two prompts when answering by itself (a test seam).
    std::function<void()> sleepOneSecond;

    // The windows of "--uninstall --window": the boxes of the run, and the
    // question asked before anything is removed (true: go on). Without them
    // the option changes nothing: the messages go to standard error.
    struct UninstallWindows {
        MessageBoxes* boxes = nullptr;
        std::function<bool(const MessageBoxRequest& question)> confirm;
    };
    UninstallWindows uninstallWindows;

    // True when the arguments ask for the uninstall in windows.
    static bool wantsUninstallWindows(const QStringList& arguments);

private:
    Streams streams_;
    std::string programFile_;
};

} // namespace talora
