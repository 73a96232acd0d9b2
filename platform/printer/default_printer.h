#pragma once
// The system's default printer through Qt Print Support, at 300 dots per inch.

#include "painted_printer.h"

#include <QPrinter>

#include <memory>

namespace talora {

class DefaultPrinter : public PaintedPrinter {
public:
    DefaultPrinter() = default;
    ~DefaultPrinter() override;

protected:
    QPagedPaintDevice* openDevice() override;
    bool closeDevice(bool jobBegan) override;

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace talora
