// The floor under TALOVUE's first window: a bare maximized QMainWindow in a
// program that links the same Qt modules (Widgets, Gui, Print Support, Core)
// and does nothing else. bench/run-bench times it with the same probe.
//
//   bare_window              an empty window
//   bare_window --one-line   the same window showing one line of text: what
//                            any window with words on it pays for Qt's fonts
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPrinterInfo>

#include <cstring>

int main(int argc, char** argv) {
    const bool oneLine = argc > 1 && std::strcmp(argv[1], "--one-line") == 0;
    QApplication app(argc, argv);
    // Keeps Print Support among the linked libraries without calling it.
    volatile auto keepPrintSupport = &QPrinterInfo::defaultPrinterName;
    (void)keepPrintSupport;
    QMainWindow window;
    if (oneLine) {
        window.setCentralWidget(
            new QLabel(QStringLiteral("Questionnaires à Choix Multiples"), &window));
    }
    window.showMaximized();
    return app.exec();
}
