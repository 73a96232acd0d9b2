// printer_probe SPEC PAGES [TITLE]: prints PAGES pages, each with a frame and
// its number, as one job on the printer SPEC names. Exit 0 when the job was
// printed, 1 with the reason on standard error otherwise.

#include "printer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage : printer_probe SPEC PAGES [TITRE]\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::string error;
    auto printer = talora::makePrinter(argv[1], &error);
    if (!printer) {
        std::cerr << error << '\n';
        return 2;
    }
    const int pages = std::atoi(argv[2]);
    printer->setTitle(argc == 4 ? argv[3] : "printer_probe");
    if (!printer->beginDoc()) {
        std::cerr << "beginDoc : " << printer->lastError() << '\n';
        return 1;
    }
    // The page of the job, in dots: about 2400 x 3400 for A4 at 300 dpi.
    std::cout << "page " << printer->pageWidth() << ' ' << printer->pageHeight() << '\n';
    bool ok = printer->setFontName("Arial") && printer->setFontSize(14);
    for (int p = 1; ok && p <= pages; ++p) {
        ok = (p == 1 || printer->newPage()) &&
             printer->rectangle(60, 85, printer->pageWidth() - 80, 420) &&
             printer->textOut(70, 100,
                              "Page " + std::to_string(p) +
                                  " El\xE8ve \xAB"
                                  "D\xE9"
                                  "but\xBB \xAE \x80");
    }
    if (!ok) {
        std::cerr << "dessin : " << printer->lastError() << '\n';
    }
    if (!printer->endDoc()) {
        std::cerr << "endDoc : " << printer->lastError() << '\n';
        return 1;
    }
    return ok ? 0 : 1;
}
