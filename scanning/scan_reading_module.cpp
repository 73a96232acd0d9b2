// The module of the reading of scan files (see scan_reading.h): the pages
// hold OpenCV's images, and hand out plain values.
#include "scan_pages.h"
#include "scan_reading.h"

#include "sha256.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <span>

namespace talora::scanning {
namespace {

// The sheet is looked for once, in the constructor, and boxes() measures from that same result, so
// found() and boxes() agree. A page without pixels keeps a default found_ and carries an error; an
// error already set by the reader is left as it is.
class ModulePage final : public ScanPage {
public:
    explicit ModulePage(PageImage image) : image_(std::move(image)) {
        if (!image_.gray.empty()) {
            found_ = findSheet(image_.gray);
        } else if (image_.error.empty()) {
            image_.error = "la page ne peut pas être lue."; // a page without pixels is not read
        }
    }
    [[nodiscard]] const std::string& error() const override { return image_.error; }
    [[nodiscard]] const PageFound& found() const override { return found_; }
    [[nodiscard]] std::vector<BoxReading> boxes(const SheetLayout& layout) const override {
        return readBoxes(image_.gray, found_, layout);
    }
    // The prefix is hashed before the pixels, so the same page gets another key under another
    // prefix.
    [[nodiscard]] std::string key(std::string_view prefix) const override {
        Sha256 key;
        key.update(prefix);
        // Rows go in one at a time because OpenCV may pad them in memory: only the cols bytes of
        // real pixels may count.
        for (int row = 0; row < image_.gray.rows; ++row) {
            key.update(std::span<const std::uint8_t>(image_.gray.ptr<std::uint8_t>(row),
                                                     static_cast<std::size_t>(image_.gray.cols)));
        }
        return toHex(key.finish());
    }
    [[nodiscard]] GreyImage fitted(double longest, double* scale) const override {
        const cv::Mat& gray = image_.gray;
        // The scale never exceeds 1, so small pages are not enlarged. With longest at 1500, a 3000
        // x 2000 page gets 0.5 and becomes 1500 x 1000, while an 800 x 600 page stays as it is.
        const double fit = std::min(1.0, longest / std::max(gray.cols, gray.rows));
        // Copying a cv::Mat shares its pixels, so at scale 1 nothing is duplicated before the row
        // copy below.
        cv::Mat shown = gray;
        if (fit < 1) {
            cv::resize(gray, shown, cv::Size(), fit, fit, cv::INTER_AREA);
        }
        *scale = fit;
        GreyImage out;
        out.width = shown.cols;
        out.height = shown.rows;
        out.pixels.resize(static_cast<std::size_t>(shown.cols) * shown.rows);
        // The output rows are packed without padding: pixel (x, y) stands at y * width + x.
        for (int row = 0; row < shown.rows; ++row) {
            std::copy_n(shown.ptr<std::uint8_t>(row), shown.cols,
                        out.pixels.begin() + static_cast<std::ptrdiff_t>(row) * shown.cols);
        }
        return out;
    }

private:
    PageImage image_;
    PageFound found_;
};

class ModulePages final : public ScanPages {
public:
    explicit ModulePages(std::unique_ptr<ScanFile> file) : file_(std::move(file)) {}
    [[nodiscard]] int pageCount() const override { return file_->pageCount(); }
    // A new page is built on each call, and the sheet is searched for again: a caller that needs a
    // page several times should keep it.
    [[nodiscard]] std::unique_ptr<ScanPage> page(int i) const override {
        return std::make_unique<ModulePage>(file_->page(i));
    }

private:
    std::unique_ptr<ScanFile> file_;
};

std::variant<std::unique_ptr<ScanPages>, std::string> open(const std::string& path) {
    auto opened = ScanFile::open(path);
    if (auto* reason = std::get_if<std::string>(&opened)) {
        return *reason;
    }
    return std::make_unique<ModulePages>(std::get<std::unique_ptr<ScanFile>>(std::move(opened)));
}

} // namespace
} // namespace talora::scanning

// C linkage and default visibility keep the symbol's name plain and exported, so that it can be
// looked up by name in a shared library. The table is a static, so every call gives the same
// pointer.
extern "C" __attribute__((visibility("default"))) const talora::scanning::ScanReading*
talora_scan_reading() {
    static const talora::scanning::ScanReading reading{&talora::scanning::open};
    return &reading;
}
