#pragma once
// The reading of scan files as the programs use it, through a module loaded
// the first time a scan is read: OpenCV (and the dozens of libraries its
// image decoders bring, GDAL among them), ZBar and Poppler are not loaded
// when a program starts, which would cost every start a tenth of a second
// and some 40 MiB, scans read or not. Nothing here needs those libraries:
// the module's pages hold the images, and hand out plain values.

#include "scan_reader.h"
#include "sheet_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talora::scanning {

// An 8-bit grey image: rows top to bottom, width bytes each.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    [[nodiscard]] bool empty() const { return pixels.empty(); }
};

// One page of a scan file, drawn or decoded.
class ScanPage {
public:
    virtual ~ScanPage() = default;
    // Why the page could not be read (French); empty when it was.
    [[nodiscard]] virtual const std::string& error() const = 0;
    // The sheet found on the page (findSheet).
    [[nodiscard]] virtual const PageFound& found() const = 0;
    // The boxes of the layout on the sheet found, in the layout's order.
    [[nodiscard]] virtual std::vector<BoxReading> boxes(const SheetLayout& layout) const = 0;
    // The page's fingerprint: SHA-256 of prefix then of its pixels, in hex.
    [[nodiscard]] virtual std::string key(std::string_view prefix) const = 0;
    // The page cut down to fit longest pixels on its longer side (never
    // enlarged), and the scale it was cut by.
    [[nodiscard]] virtual GreyImage fitted(double longest, double* scale) const = 0;
};

class ScanPages {
public:
    virtual ~ScanPages() = default;
    [[nodiscard]] virtual int pageCount() const = 0;
    // Page i, counting from 0.
    [[nodiscard]] virtual std::unique_ptr<ScanPage> page(int i) const = 0;
};

struct ScanReading {
    // The scan file at path (a host path), its PDF pages drawn at the
    // reading's resolution; the French reason when it cannot be read at all.
    std::variant<std::unique_ptr<ScanPages>, std::string> (*open)(const std::string& path);
};

// The reading, loaded on the first call; nullptr when the module cannot be
// loaded, with the French reason in *error.
const ScanReading* scanReading(std::string* error);

} // namespace talora::scanning
