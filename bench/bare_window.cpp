// The floor under the programs' windows: a bare QMainWindow in a program that
// links the same Qt modules (Widgets, Gui, Print Support, Core) and does
// nothing else. bench/run-bench times it with the same probe.
//
//   bare_window [--one-line] [--size WIDTHxHEIGHT]
//
//   --one-line   the window shows one line of text: what any window with
//                words on it pays for Qt's fonts
//   --size       the window's size (a program's window measured in the same
//                run); maximized without it
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPrinterInfo>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool oneLine = arguments.contains(QStringLiteral("--one-line"));
    QSize size;
    if (const auto at = arguments.indexOf(QStringLiteral("--size"));
        at > 0 && at + 1 < arguments.size()) {
        const QStringList sides = arguments[at + 1].split(QLatin1Char('x'));
        if (sides.size() == 2) {
            size = QSize(sides[0].toInt(), sides[1].toInt());
        }
    }
    // Keeps Print Support among the linked libraries without calling it.
    volatile auto keepPrintSupport = &QPrinterInfo::defaultPrinterName;
    (void)keepPrintSupport;
    QMainWindow window;
    window.setObjectName(QStringLiteral("BareWindow"));
    if (oneLine) {
        window.setCentralWidget(
            new QLabel(QStringLiteral("Questionnaires à Choix Multiples"), &window));
    }
    if (size.isValid()) {
        window.resize(size);
        window.show();
    } else {
        window.showMaximized();
    }
    return app.exec();
}
