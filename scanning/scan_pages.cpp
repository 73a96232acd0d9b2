#include "scan_pages.h"

#include "host_io.h"
#include "scan_decoders.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>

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
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("OPENCV_IO_MAX_IMAGE_PIXELS",
                 std::to_string(static_cast<long long>(MaxPagePixels)).c_str(), 1);
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    });
}

std::variant<std::vector<char>, std::string> readWhole(const std::string& path) {
    int fd = hostio::openRegularForReading(path);
    if (fd < 0) {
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
        if (bytes.size() + static_cast<std::size_t>(got) > MaxScanFileBytes) {
            hostio::closeOnce(fd);
            return std::string("le fichier est trop grand (plus de 1 Go).");
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    hostio::closeOnce(fd);
    return bytes;
}

bool isPdf(const std::vector<char>& bytes) {
    const std::size_t look = std::min<std::size_t>(bytes.size(), 1024);
    const std::string_view head(bytes.data(), look);
    return head.find("%PDF-") != std::string_view::npos;
}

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
        gray.convertTo(eight, CV_8U, gray.depth() == CV_16U ? 1.0 / 257 : 1.0);
        gray = eight;
    }
    return gray;
}

class ImageScan final : public ScanFile {
public:
    explicit ImageScan(std::vector<cv::Mat> pages) : pages_(std::move(pages)) {}
    [[nodiscard]] int pageCount() const override { return static_cast<int>(pages_.size()); }
    [[nodiscard]] PageImage page(int i) const override { return {pages_[i], {}}; }

private:
    std::vector<cv::Mat> pages_;
};

} // namespace

std::variant<std::vector<cv::Mat>, std::string> decodeImagePages(const std::vector<char>& bytes) {
    quietLibraries();
    std::string missing;
    const ScanDecoders* decoders = scanDecoders(&missing);
    if (decoders == nullptr) {
        return missing;
    }
    std::vector<cv::Mat> pages;
    try {
        const cv::Mat data(1, static_cast<int>(bytes.size()), CV_8UC1,
                           const_cast<char*>(bytes.data()));
        const bool tiff = bytes.size() >= 4 && (std::memcmp(bytes.data(), "II*", 4) == 0 ||
                                                std::memcmp(bytes.data(), "MM\0*", 4) == 0);
        if (tiff) {
            // Several pages: through a file, which is all the decoder reads
            // them from.
            std::error_code ec;
            std::string name =
                (std::filesystem::temp_directory_path(ec) / "talora-scan-XXXXXX").string();
            int fd = ::mkstemp(name.data());
            if (fd < 0) {
                return std::string("l'image ne peut pas être lue (dossier temporaire).");
            }
            const bool written = hostio::writeAll(
                fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            hostio::closeOnce(fd);
            std::vector<cv::Mat> read;
            if (written) {
                decoders->readPages(name, read);
            }
            ::unlink(name.c_str());
            pages = std::move(read);
        } else {
            cv::Mat one = decoders->decode(data);
            if (!one.empty()) {
                pages.push_back(one);
            }
        }
    } catch (const cv::Exception&) {
        pages.clear();
    }
    if (pages.empty()) {
        return std::string("ce n'est pas une image lisible (PNG, JPEG, TIFF ou PDF), ou elle "
                           "dépasse 80 millions de points.");
    }
    for (auto& page : pages) {
        page = toGray(page);
        if (static_cast<double>(page.total()) > MaxPagePixels) {
            return std::string("l'image dépasse 80 millions de points.");
        }
    }
    return pages;
}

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
        std::string missing;
        const ScanDecoders* decoders = scanDecoders(&missing);
        if (decoders == nullptr) {
            return missing;
        }
        return decoders->openPdf(std::move(bytes), pdfDpi);
    }
    auto pages = decodeImagePages(bytes);
    if (auto* reason = std::get_if<std::string>(&pages)) {
        return *reason;
    }
    return std::unique_ptr<ScanFile>(
        std::make_unique<ImageScan>(std::get<std::vector<cv::Mat>>(std::move(pages))));
}

} // namespace talora::scanning
