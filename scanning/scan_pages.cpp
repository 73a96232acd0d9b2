/*
 * Turns a scan file into pages of 8-bit grey pixels behind the ScanFile interface. ScanFile::open
 * reads the whole file into memory, then decides from its bytes, not from its name, whether it is
 * a PDF or an image. Image pages are all decoded at opening through decodeImagePages, whereas a
 * PDF is kept open and its pages are drawn on request. Failures come back as a French reason in
 * place of the result, or beside an empty image for a single PDF page. Both public functions run
 * the libraries' one-time setup before anything else.
 */
#include "scan_pages.h"

#include "host_io.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace talora::scanning {

namespace {

// Once per process: the image decoders refuse pages above our limit before
// they allocate them, and the libraries keep their notes to themselves (the
// reasons are ours, in French).
void quietLibraries() {
    // The settings belong to the whole process; call_once also makes a second thread wait until
    // the first has finished them.
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("OPENCV_IO_MAX_IMAGE_PIXELS",
                 std::to_string(static_cast<long long>(MaxPagePixels)).c_str(), 1);
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    });
}

std::variant<std::vector<char>, std::string> readWhole(const std::string& path) {
    int fd = hostio::openRegularForReading(path);
    if (fd < 0) {
        // errno is read straight after the failed open, before another call can change it.
        return errno == ENOENT ? std::string("le fichier est introuvable.")
                               : std::string("le fichier ne peut pas être ouvert.");
    }
    std::vector<char> bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = hostio::readSome(fd, buffer, sizeof buffer);
        if (got < 0) {
            hostio::closeOnce(fd);
            return std::string("le fichier ne peut pas être lu.");
        }
        if (got == 0) {
            break;
        }
        // Tested before the bytes are added, so the vector never holds more than the limit; a file
        // of exactly the limit is accepted.
        if (bytes.size() + static_cast<std::size_t>(got) > MaxScanFileBytes) {
            hostio::closeOnce(fd);
            return std::string("le fichier est trop grand (plus de 1 Go).");
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    hostio::closeOnce(fd);
    return bytes;
}

// The marker may come a little after the start, since some files carry other bytes before it: it
// is looked for anywhere in the first 1024, or in the whole file when that is shorter.
bool isPdf(const std::vector<char>& bytes) {
    const std::size_t look = std::min<std::size_t>(bytes.size(), 1024);
    const std::string_view head(bytes.data(), look);
    return head.find("%PDF-") != std::string_view::npos;
}

// Brings a decoded image to one channel of 8 bits. An image already in that form is passed
// through, sharing its pixels rather than copying them.
cv::Mat toGray(const cv::Mat& image) {
    cv::Mat gray;
    if (image.channels() == 1) {
        gray = image;
    } else if (image.channels() == 4) {
        cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
    } else {
        cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
    }
    if (gray.depth() != CV_8U) {
        cv::Mat eight;
        // 65535 / 257 = 255, so the full 16-bit range lands exactly on the 8-bit one. Other depths
        // keep their values, limited to 0 to 255.
        gray.convertTo(eight, CV_8U, gray.depth() == CV_16U ? 1.0 / 257 : 1.0);
        gray = eight;
    }
    return gray;
}

// Its pages were decoded before it was built, so page() has no failure to report; i counts from 0
// and must be below pageCount().
class ImageScan final : public ScanFile {
public:
    explicit ImageScan(std::vector<cv::Mat> pages) : pages_(std::move(pages)) {}
    [[nodiscard]] int pageCount() const override { return static_cast<int>(pages_.size()); }
    [[nodiscard]] PageImage page(int i) const override { return {pages_[i], {}}; }

private:
    std::vector<cv::Mat> pages_;
};

// Owns both the file's bytes and the document reading them. The bytes are declared first, so they
// are destroyed last.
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
    // The negated test also refuses a size that is not a number, which a plain "less than 1" would
    // let through.
    if (!(width >= 1 && height >= 1)) {
        return {{}, "la page n'a pas de taille."};
    }
    double dpi = dpi_;
    // Works out the pixels before drawing, so that an oversized page is never rendered at full
    // size. A4, 595 by 842 points, at 300 dpi makes about 8.7 million.
    const double pixels = width * height * (dpi / 72) * (dpi / 72);
    if (pixels > MaxPagePixels) {
        // Both sides shrink by the same factor: nine times too many pixels means a third of the
        // dpi.
        dpi *= std::sqrt(MaxPagePixels / pixels);
    }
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
    // The matrix borrows the rendered image's memory and row length; the clone returned owns its
    // pixels and outlives that image.
    const cv::Mat view(image.height(), image.width(), CV_8UC1,
                       const_cast<char*>(image.const_data()),
                       static_cast<std::size_t>(image.bytes_per_row()));
    return {view.clone(), {}};
}

// What a file's first bytes say it is, among the formats a scanner or a
// phone writes.
enum class ImageKind { Tiff, PngOrJpeg, Other };

ImageKind imageKind(const std::vector<char>& bytes) {
    // Compares bytes, not strings, because a signature may contain a zero; the size is tested
    // first so that a short file is not read past its end.
    const auto startsWith = [&bytes](const char* signature, std::size_t size) {
        return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
    };
    // The two byte orders of TIFF. The first signature is 4 bytes long too: its last one is the
    // zero that ends the literal.
    if (startsWith("II*", 4) || startsWith("MM\0*", 4)) {
        return ImageKind::Tiff;
    }
    if (startsWith("\x89PNG\r\n\x1a\n", 8) || startsWith("\xff\xd8\xff", 3)) {
        return ImageKind::PngOrJpeg;
    }
    return ImageKind::Other;
}

} // namespace

// Gives at least one page or a reason, never an empty list. The bytes are needed only during the
// call.
std::variant<std::vector<cv::Mat>, std::string> decodeImagePages(const std::vector<char>& bytes) {
    quietLibraries();
    std::vector<cv::Mat> pages;
    try {
        // A one-row header over the caller's bytes, without a copy; the const_cast is there
        // because the constructor takes a plain pointer, and the decoder just reads.
        const cv::Mat data(1, static_cast<int>(bytes.size()), CV_8UC1,
                           const_cast<char*>(bytes.data()));
        const ImageKind kind = imageKind(bytes);
        if (kind == ImageKind::Tiff) {
            // Several pages: through a file, which is all the decoder reads
            // them from.
            std::error_code ec;
            std::string name =
                (std::filesystem::temp_directory_path(ec) / "talora-scan-XXXXXX").string();
            // mkstemp creates a new file and writes its real name over the XXXXXX in place, so
            // name is the path to read and to remove from here on.
            int fd = ::mkstemp(name.data());
            if (fd < 0) {
                return std::string("l'image ne peut pas être lue (dossier temporaire).");
            }
            const bool written = hostio::writeAll(
                fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            hostio::closeOnce(fd);
            std::vector<cv::Mat> read;
            // After a failed write nothing is decoded: the list stays empty and ends in the
            // refusal below.
            if (written) {
                cv::imreadmulti(name, read, cv::IMREAD_GRAYSCALE);
            }
            ::unlink(name.c_str());
            pages = std::move(read);
        } else if (kind == ImageKind::PngOrJpeg) {
            // Only the formats a scanner or a phone writes: the decoders of
            // other formats (medical, GIS...) are not for a pupil's file.
            cv::Mat one = cv::imdecode(data, cv::IMREAD_GRAYSCALE);
            if (!one.empty()) {
                pages.push_back(one);
            }
        }
    } catch (const cv::Exception&) {
        pages.clear();
    }
    // An unknown signature, a failed decoding and an OpenCV exception all arrive here with no
    // page, and so share one message.
    if (pages.empty()) {
        return std::string("ce n'est pas une image lisible (PNG, JPEG, TIFF ou PDF), ou elle "
                           "dépasse 80 millions de points.");
    }
    for (auto& page : pages) {
        page = toGray(page);
        // Counted on the decoded pixels of each page; a single page over the limit refuses the
        // whole file.
        if (static_cast<double>(page.total()) > MaxPagePixels) {
            return std::string("l'image dépasse 80 millions de points.");
        }
    }
    return pages;
}

// pdfDpi concerns PDF files alone; an image keeps the pixels it was scanned with.
std::variant<std::unique_ptr<ScanFile>, std::string> ScanFile::open(const std::string& path,
                                                                    double pdfDpi) {
    quietLibraries();
    auto read = readWhole(path);
    if (auto* reason = std::get_if<std::string>(&read)) {
        return *reason;
    }
    auto bytes = std::get<std::vector<char>>(std::move(read));
    if (bytes.empty()) {
        return std::string("le fichier est vide.");
    }
    if (isPdf(bytes)) {
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
        // The null test must come first: a damaged file gives no document to ask. A locked one
        // still needs a password.
        if (!document || document->is_locked()) {
            return std::string("ce PDF est abîmé ou protégé : il ne peut pas être lu.");
        }
        if (document->pages() <= 0) {
            return std::string("ce PDF n'a aucune page.");
        }
        // The document already points into bytes; moving the vector hands over the same heap
        // block, so that pointer stays valid.
        return std::unique_ptr<ScanFile>(
            std::make_unique<PdfScan>(std::move(bytes), std::move(document), pdfDpi));
    }
    auto pages = decodeImagePages(bytes);
    if (auto* reason = std::get_if<std::string>(&pages)) {
        return *reason;
    }
    return std::unique_ptr<ScanFile>(
        std::make_unique<ImageScan>(std::get<std::vector<cv::Mat>>(std::move(pages))));
}

} // namespace talora::scanning
