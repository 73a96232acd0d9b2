// The floor under TALOVUE's first window: a bare maximized QMainWindow in a
// program that links the same Qt modules (Widgets, Gui, Print Support, Core)
// and does nothing else. bench/run-bench times it with the same probe.
#include <QApplication>
#include <QMainWindow>
#include <QPrinterInfo>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Keeps Print Support among the linked libraries without calling it.
    volatile auto keepPrintSupport = &QPrinterInfo::defaultPrinterName;
    (void)keepPrintSupport;
    QMainWindow window;
    window.showMaximized();
    return app.exec();
}
