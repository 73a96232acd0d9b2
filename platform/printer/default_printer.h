#pragma once
// The system's default printer, or a printer named by the user, through Qt
// Print Support at 300 dots per inch.

#include "painted_printer.h"

#include <QPrinter>

#include <memory>
#include <string>

namespace talora {

class DefaultPrinter : public PaintedPrinter {
public:
    DefaultPrinter() = default;
    // The printer of that name (the default one when empty), each job in
    // that many copies.
    DefaultPrinter(std::string printerName, int copies)
        : printerName_(std::move(printerName)), copies_(copies) {}
    ~DefaultPrinter() override;

protected:
    QPagedPaintDevice* openDevice() override;
    bool closeDevice(bool jobBegan) override;

private:
    std::unique_ptr<QPrinter> printer_;
    std::string printerName_;
    int copies_ = 1;
};

} // namespace talora
