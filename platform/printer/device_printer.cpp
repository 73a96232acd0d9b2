/*
 * Paints on a borrowed QPrinter, checking its error state once painting has ended.
 */
#include "device_printer.h"

namespace talora {

DevicePrinter::~DevicePrinter() {
    // The base destructor would be too late, since closeDevice no longer reaches this override
    // there.
    endUnfinishedJob();
}

QPagedPaintDevice* DevicePrinter::openDevice() {
    device_.setResolution(300);
    device_.setDocName(title());
    return &device_;
}

bool DevicePrinter::closeDevice(bool /*jobBegan*/) {
    if (device_.printerState() == QPrinter::Error) {
        fail("L'imprimante n'a pas accepté le travail.");
        return false;
    }
    return true;
}

} // namespace talora
