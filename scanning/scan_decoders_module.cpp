// The module of the scan files' decoders (see scan_decoders.h): the one
// place that calls OpenCV's imgcodecs and Poppler.
#include "scan_decoders.h"

#include <opencv2/imgcodecs.hpp>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cmath>
#include <mutex>

namespace talora::scanning {
namespace {

// The flag gives one channel of 8 bits whatever the file holds; bytes that cannot be decoded give
// an empty matrix.
cv::Mat decode(const cv::Mat& bytes) {
    return cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
}

bool readPages(const std::string& path, std::vector<cv::Mat>& pages) {
    return cv::imreadmulti(path, pages, cv::IMREAD_GRAYSCALE);
}

// Holds a PDF open and draws a page when it is asked for. The members' order matters: the document
// is destroyed before the bytes it reads from.
class PdfScan final : public ScanFile {
public:
    PdfScan(std::vector<char> bytes, std::unique_ptr<poppler::document> document, double dpi)
        : bytes_(std::move(bytes)), document_(std::move(document)), dpi_(dpi) {}
    [[nodiscard]] int pageCount() const override { return document_->pages(); }
    [[nodiscard]] PageImage page(int i) const override;

private:
    std::vector<char> bytes_; // the document reads from them
    std::unique_ptr<poppler::document> document_;
    double dpi_;
};

PageImage PdfScan::page(int i) const {
    const std::unique_ptr<poppler::page> page(document_->create_page(i));
    if (!page) {
        return {{}, "la page ne peut pas être lue."};
    }
    const poppler::rectf box = page->page_rect(poppler::media_box);
    const double width = std::abs(box.width());
    const double height = std::abs(box.height());
    // Written as a negation so that a size that is not a number is refused as well.
    if (!(width >= 1 && height >= 1)) {
        return {{}, "la page n'a pas de taille."};
    }
    double dpi = dpi_;
    // The page's size is in points, 72 to the inch, so dpi / 72 is the number of pixels to the
    // point.
    const double pixels = width * height * (dpi / 72) * (dpi / 72);
    if (pixels > MaxPagePixels) {
        // The pixel count grows with the square of the dpi, hence the root: a page four times over
        // the limit is drawn at half the dpi.
        dpi *= std::sqrt(MaxPagePixels / pixels);
    }
    // Tested after the reduction, on the dpi really used: a side of 144 points needs at least 100
    // dpi to reach 200 pixels.
    if (width * dpi / 72 < 200 || height * dpi / 72 < 200) {
        return {{}, "la page est trop grande pour être lue."};
    }
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.format() != poppler::image::format_gray8) {
        return {{}, "la page ne peut pas être dessinée."};
    }
    // A view on the rendered image's own memory, with its row length, which may include padding.
    // The clone below is needed because that memory goes away with the image on return.
    const cv::Mat view(image.height(), image.width(), CV_8UC1,
                       const_cast<char*>(image.const_data()),
                       static_cast<std::size_t>(image.bytes_per_row()));
    return {view.clone(), {}};
}

std::variant<std::unique_ptr<ScanFile>, std::string> openPdf(std::vector<char> bytes, double dpi) {
    // Poppler keeps its notes to itself: the reasons are ours, in French.
    static std::once_flag once;
    std::call_once(
        once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document || document->is_locked()) {
        return std::string("ce PDF est abîmé ou protégé : il ne peut pas être lu.");
    }
    if (document->pages() <= 0) {
        return std::string("ce PDF n'a aucune page.");
    }
    // Moving the vector keeps its heap block, so the address the document was given stays good
    // inside the PdfScan.
    return std::unique_ptr<ScanFile>(
        std::make_unique<PdfScan>(std::move(bytes), std::move(document), dpi));
}

} // namespace
} // namespace talora::scanning

// C linkage gives the symbol a plain name that can be looked up in the loaded module, and default
// visibility keeps it exported even in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const talora::scanning::ScanDecoders*
talora_scan_decoders() {
    using namespace talora::scanning;
    // Positional: the functions must follow the order of ScanDecoders' fields. The table is
    // static, so the pointer returned lasts as long as the module stays loaded.
    static const ScanDecoders decoders{&decode, &readPages, &openPdf};
    return &decoders;
}
