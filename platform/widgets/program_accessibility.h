#pragma once
// What a screen reader is told of the programs beyond what Qt tells by
// itself: the program's name as the application's, each program's main
// window as a frame, the bar gauge as a progress bar with its value.

#include <QString>

class QWidget;

namespace talora {

// Once, before the first window: the name ("TALOVUE") the application is
// known by to assistive tools, and the interfaces below.
void exposeProgram(const QString& programName);

// The window is the program's main window: a frame to a screen reader.
void markMainWindow(QWidget& window);

} // namespace talora
