// The image reader's entry over any bytes: a scan is outside input. Whatever
// decodes must be a grey page within the pixel limit, and the search for a
// sheet on it must end, whatever the page holds.
#include "scan_pages.h"
#include "scan_reader.h"

#include <cstdlib>

using namespace talora::scanning;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<char> bytes(reinterpret_cast<const char*>(data),
                                  reinterpret_cast<const char*>(data) + size);
    const auto pages = decodeImagePages(bytes);
    const auto* images = std::get_if<std::vector<cv::Mat>>(&pages);
    if (images == nullptr) {
        return 0;
    }
    for (const auto& page : *images) {
        if (page.type() != CV_8UC1 || static_cast<double>(page.total()) > MaxPagePixels) {
            std::abort();
        }
        (void)findSheet(page);
    }
    return 0;
}
