#pragma once
// The pages of a scan file: a PDF of any number of pages (a copier's
// scan-to-PDF), or a PNG, JPEG or TIFF image (a TIFF may hold several pages).
// Each page comes out as an 8-bit grey image. A scan is outside input: a file
// too large, a page of too many pixels, a broken PDF or image is refused with
// a French reason, never a crash.

#include <opencv2/core.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace talora::scanning {

// Limits on what is read: a page of more pixels than this is refused (an
// A4 page at 600 dpi has 35 million).
inline constexpr double MaxPagePixels = 80e6;
inline constexpr std::size_t MaxScanFileBytes = std::size_t{1} << 30;
// PDF pages are drawn at this resolution, or less when the page is huge.
inline constexpr double PdfDotsPerInch = 200;

struct PageImage {
    cv::Mat gray;      // CV_8UC1; empty when the page could not be read
    std::string error; // French, why not
};

class ScanFile {
public:
    // The file at path (a host path), its PDF pages drawn at dpi; the
    // French reason when it cannot be read at all.
    static std::variant<std::unique_ptr<ScanFile>, std::string>
    open(const std::string& path, double pdfDpi = PdfDotsPerInch);
    virtual ~ScanFile() = default;
    [[nodiscard]] virtual int pageCount() const = 0;
    // Page i, counting from 0.
    [[nodiscard]] virtual PageImage page(int i) const = 0;
};

// The pages of an image file's bytes (PNG, JPEG, TIFF...), for the file
// reader and the fuzz target: the images, or the French reason.
std::variant<std::vector<cv::Mat>, std::string> decodeImagePages(const std::vector<char>& bytes);

} // namespace talora::scanning
