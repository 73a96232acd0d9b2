#pragma once
// The decoders of the scan files, OpenCV's imgcodecs for the images and
// Poppler for the PDF pages, are a module of their own, loaded the first
// time a scan file is read: those libraries and the dozens they bring (GDAL
// and its formats among them) would otherwise cost every start of a program
// that links the scanning layer a tenth of a second and some 40 MiB, scans
// read or not.

#include "scan_pages.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace talora::scanning {

struct ScanDecoders {
    // One image of encoded bytes (a row of CV_8UC1), as read: empty when
    // it cannot be read. May throw cv::Exception.
    cv::Mat (*decode)(const cv::Mat& bytes);
    // Every page of the image file at path; false when it cannot be read.
    // May throw cv::Exception.
    bool (*readPages)(const std::string& path, std::vector<cv::Mat>& pages);
    // The PDF document of bytes, its pages drawn in grey at dpi; the French
    // reason when it cannot be read.
    std::variant<std::unique_ptr<ScanFile>, std::string> (*openPdf)(std::vector<char> bytes,
                                                                    double dpi);
};

// The decoders, loaded on the first call; nullptr when the module cannot be
// loaded, with the French reason in *error.
const ScanDecoders* scanDecoders(std::string* error);

} // namespace talora::scanning
