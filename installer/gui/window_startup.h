#pragma once
// The installer's start-up with its window: the application title, the
// drive map, the program menu, the window, the event loop.

#include "message_boxes.h"

#include <QApplication>
#include <QStringList>

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace talora {

class TI_FMAIN;

struct InstallerWindowOptions {
    // The boxes to show (none: Qt boxes over the window).
    MessageBoxes* boxes = nullptr;
    // Called with the window before it is shown (a test presses its buttons
    // from here, or from a timer it starts here).
    std::function<void(TI_FMAIN&)> prepare;
    // Asks for the diskettes' folder when the system's installed copy is
    // started without one; nullopt when the user cancels (none: a folder
    // dialog).
    std::function<std::optional<QString>()> chooseSource;
};

// arguments[0] is the program's name, arguments[1] the source folder (UTF-8);
// programFile is the running installer's program file. Returns 0 when the
// installation completed or was cancelled, 1 when it failed, 2 when the
// settings (drive map, program menu, source folder) cannot be used.
int runInstallerWindow(QApplication& application, const QStringList& arguments,
                       const std::string& programFile, const InstallerWindowOptions& options = {});

} // namespace talora
