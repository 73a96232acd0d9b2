#pragma once
// A printer that draws on a paged device someone else owns and delivers: the
// pages of a print preview, a printer the user set up in a dialog.

#include "painted_printer.h"

#include <QPrinter>

namespace talora {

class DevicePrinter : public PaintedPrinter {
public:
    // The device must outlive the jobs. Its resolution is set to 300 dots per
    // inch when a job begins, so the report's positions mean what they mean
    // on every printer.
    explicit DevicePrinter(QPrinter& device) : device_(device) {}
    ~DevicePrinter() override;

protected:
    QPagedPaintDevice* openDevice() override;
    bool closeDevice(bool jobBegan) override;

private:
    QPrinter& device_;
};

} // namespace talora
