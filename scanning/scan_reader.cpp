#include "scan_reader.h"

#include <opencv2/imgproc.hpp>
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace talora::scanning {

namespace {

// The marker search works on the page brought to this longer side.
constexpr double SearchSide = 1400;
// The tallest page we print, in points: the markers' expected size follows.
constexpr double PageLongSide = 842;
// The boxes are measured on the sheet redrawn at this many pixels a point.
constexpr double MeasureScale = 3;
// The code is read on the sheet redrawn at this many pixels a point.
constexpr double CodeScale = 3;
// The part of a box's side left out at each edge: the printed border.
constexpr double BoxInset = 0.10;

const std::array<cv::Point2d, 4> FrameCorners = {cv::Point2d(0, 0), cv::Point2d(FrameWidth, 0),
                                                 cv::Point2d(FrameWidth, FrameHeight),
                                                 cv::Point2d(0, FrameHeight)};

// The page set against its own paper: each pixel divided by the brightest
// level around it (wider than a marker), so that shadows and grey paper read
// as white.
cv::Mat flattened(const cv::Mat& gray, int window) {
    // The paper's level: the lightest around, once the grain of noise is
    // smoothed away (its own lightest specks are no paper).
    cv::Mat background;
    cv::blur(gray, background, cv::Size(7, 7));
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(window, window));
    cv::dilate(background, background, kernel);
    cv::Mat out;
    cv::divide(gray, background, out, 255.0, CV_8U);
    return out;
}

struct Candidate {
    cv::Point2d centre;
    double area;
};

std::vector<Candidate> markerCandidates(const cv::Mat& ink, double expectedSide) {
    std::vector<std::vector<cv::Point>> contours;
    // Every outline, not only the outer ones: a dark desk around a photographed
    // page holds the whole page, markers included, inside its own.
    cv::findContours(ink, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Candidate> found;
    const double minArea = 0.16 * expectedSide * expectedSide;
    const double maxArea = 2.6 * expectedSide * expectedSide;
    for (const auto& contour : contours) {
        const double area = cv::contourArea(contour);
        if (area < minArea || area > maxArea) {
            continue;
        }
        const cv::RotatedRect box = cv::minAreaRect(contour);
        const double longSide = std::max(box.size.width, box.size.height);
        const double shortSide = std::min(box.size.width, box.size.height);
        if (shortSide <= 0 || longSide / shortSide > 1.5 ||
            area / (box.size.width * box.size.height) < 0.8) {
            continue;
        }
        // Solid: nearly every pixel inside the outline is ink (a printed box
        // or the code's finder patterns are hollow).
        const cv::Rect bounds = cv::boundingRect(contour) & cv::Rect(0, 0, ink.cols, ink.rows);
        cv::Mat mask = cv::Mat::zeros(bounds.size(), CV_8U);
        cv::drawContours(mask, std::vector<std::vector<cv::Point>>{contour}, 0, 255, cv::FILLED,
                         cv::LINE_8, cv::noArray(), 0, -bounds.tl());
        const double inside = cv::countNonZero(mask);
        cv::Mat both;
        cv::bitwise_and(mask, ink(bounds), both);
        if (inside <= 0 || cv::countNonZero(both) / inside < 0.85) {
            continue;
        }
        const cv::Moments m = cv::moments(contour);
        if (m.m00 <= 0) {
            continue;
        }
        found.push_back({cv::Point2d(m.m10 / m.m00, m.m01 / m.m00), area});
    }
    return found;
}

// The four markers as the image shows them: top-left, top-right,
// bottom-right, bottom-left; nullopt when they do not make a sheet's frame.
std::optional<std::array<cv::Point2d, 4>> frameOf(const std::vector<Candidate>& found) {
    if (found.size() < 4) {
        return std::nullopt;
    }
    std::array<cv::Point2d, 4> corners;
    std::array<double, 4> areas{};
    const auto pick = [&](auto score) {
        const auto best = std::max_element(found.begin(), found.end(),
                                           [&](const Candidate& a, const Candidate& b) {
                                               return score(a.centre) < score(b.centre);
                                           });
        return *best;
    };
    const Candidate picked[4] = {pick([](cv::Point2d p) { return -p.x - p.y; }),
                                 pick([](cv::Point2d p) { return p.x - p.y; }),
                                 pick([](cv::Point2d p) { return p.x + p.y; }),
                                 pick([](cv::Point2d p) { return p.y - p.x; })};
    for (int i = 0; i < 4; ++i) {
        corners[i] = picked[i].centre;
        areas[i] = picked[i].area;
    }
    // Four different markers of one size, a convex frame of a sheet's shape.
    const auto [smallest, largest] = std::minmax_element(areas.begin(), areas.end());
    if (*largest > 3.0 * *smallest) {
        return std::nullopt;
    }
    double sides[4];
    for (int i = 0; i < 4; ++i) {
        sides[i] = cv::norm(corners[(i + 1) % 4] - corners[i]);
        const cv::Point2d a = corners[(i + 1) % 4] - corners[i];
        const cv::Point2d b = corners[(i + 2) % 4] - corners[(i + 1) % 4];
        if (a.x * b.y - a.y * b.x <= 0) {
            return std::nullopt;
        }
    }
    const double across = (sides[0] + sides[2]) / 2;
    const double down = (sides[1] + sides[3]) / 2;
    const double shape = std::min(across, down) / std::max(across, down);
    const double wanted = FrameWidth / FrameHeight;
    if (std::min(sides[0], sides[2]) < 0.6 * std::max(sides[0], sides[2]) ||
        std::min(sides[1], sides[3]) < 0.6 * std::max(sides[1], sides[3]) ||
        shape < wanted * 0.75 || shape > std::min(1.0, wanted * 1.25)) {
        return std::nullopt;
    }
    return corners;
}

cv::Matx33d homography(const std::array<cv::Point2d, 4>& from,
                       const std::array<cv::Point2d, 4>& to) {
    std::array<cv::Point2f, 4> a;
    std::array<cv::Point2f, 4> b;
    for (int i = 0; i < 4; ++i) {
        a[i] = cv::Point2f(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
        b[i] = cv::Point2f(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    }
    return cv::Matx33d(cv::getPerspectiveTransform(a.data(), b.data()));
}

// The part of the sheet of frame rectangle r, redrawn at scale pixels a point.
cv::Mat redrawn(const cv::Mat& gray, const cv::Matx33d& frameToImage, cv::Rect2d r, double scale) {
    const cv::Matx33d pixelToFrame(1 / scale, 0, r.x, 0, 1 / scale, r.y, 0, 0, 1);
    const cv::Matx33d pixelToImage = frameToImage * pixelToFrame;
    cv::Mat out;
    cv::warpPerspective(gray, out, cv::Mat(pixelToImage),
                        cv::Size(static_cast<int>(std::lround(r.width * scale)),
                                 static_cast<int>(std::lround(r.height * scale))),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return out;
}

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* s) const { zbar::zbar_image_scanner_destroy(s); }
};
struct ImageDeleter {
    void operator()(zbar::zbar_image_t* i) const { zbar::zbar_image_destroy(i); }
};

// The text of the first code that ZBar finds upright in the image.
std::optional<std::string> decodeUpright(const cv::Mat& image) {
    const std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(
        zbar::zbar_image_scanner_create());
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    const cv::Mat data = image.isContinuous() ? image : image.clone();
    const std::unique_ptr<zbar::zbar_image_t, ImageDeleter> zimage(zbar::zbar_image_create());
    zbar::zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage.get(), static_cast<unsigned>(data.cols),
                              static_cast<unsigned>(data.rows));
    zbar::zbar_image_set_data(zimage.get(), data.data, data.total(), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), zimage.get()) <= 0) {
        return std::nullopt;
    }
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage.get());
         symbol != nullptr; symbol = zbar::zbar_symbol_next(symbol)) {
        if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) {
            continue;
        }
        const auto orientation = zbar::zbar_symbol_get_orientation(symbol);
        if (orientation != zbar::ZBAR_ORIENT_UP && orientation != zbar::ZBAR_ORIENT_UNKNOWN) {
            continue;
        }
        return std::string(zbar::zbar_symbol_get_data(symbol),
                           zbar::zbar_symbol_get_data_length(symbol));
    }
    return std::nullopt;
}

// The grey level below which the given part of the image lies.
int darkestLevel(const cv::Mat& gray, double part) {
    int histogram[256] = {};
    for (int y = 0; y < gray.rows; ++y) {
        const std::uint8_t* row = gray.ptr<std::uint8_t>(y);
        for (int x = 0; x < gray.cols; ++x) {
            ++histogram[row[x]];
        }
    }
    const double wanted = part * static_cast<double>(gray.total());
    double seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen >= wanted) {
            return level;
        }
    }
    return 255;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

} // namespace

PageFound findSheet(const cv::Mat& gray) {
    PageFound found;
    if (gray.empty() || gray.type() != CV_8UC1 || gray.cols < 50 || gray.rows < 50) {
        return found;
    }
    const double scale = std::min(1.0, SearchSide / std::max(gray.cols, gray.rows));
    cv::Mat small;
    if (scale < 1) {
        cv::resize(gray, small, cv::Size(), scale, scale, cv::INTER_AREA);
    } else {
        small = gray;
    }
    const double longSide = std::max(small.cols, small.rows);
    const double expectedSide = MarkerSide / PageLongSide * longSide;
    const int window = static_cast<int>(expectedSide * 2.5) | 1;
    cv::Mat flat = flattened(small, window);
    // The page's own ink: its darkest few pixels. A page whose darkest are
    // hardly darker than its paper holds nothing; otherwise ink is what lies
    // nearer that darkest level than the paper (a faded copy's grey markers
    // too).
    const int darkest = darkestLevel(flat, 0.002);
    if (255 - darkest < 40) {
        found.kind = PageKind::Blank;
        return found;
    }
    cv::Mat ink;
    cv::threshold(flat, ink, std::min(200, (darkest + 255) / 2), 255, cv::THRESH_BINARY_INV);
    // Specks of a copier or of noise are no ink.
    cv::morphologyEx(ink, ink, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    if (cv::countNonZero(ink) < 0.001 * static_cast<double>(ink.total())) {
        found.kind = PageKind::Blank;
        return found;
    }
    // A marker fills a wider window than the one that set the paper's level;
    // on the flattened page its heart stays dark all the same.
    const auto corners = frameOf(markerCandidates(ink, expectedSide));
    if (!corners) {
        return found;
    }
    std::array<cv::Point2d, 4> image;
    for (int i = 0; i < 4; ++i) {
        image[i] = (*corners)[i] * (1 / scale);
    }
    // Which image corner is the sheet's top-left: the one that shows the
    // code upright in its place. A frame seen wider than tall is a sheet
    // turned by a quarter.
    const bool wide = cv::norm(image[1] - image[0]) > cv::norm(image[3] - image[0]);
    const int order[2][4] = {{0, 2, 1, 3}, {1, 3, 0, 2}};
    const Rect code = codeInFrame();
    const cv::Rect2d codeArea(code.x - 8, code.y - 8, code.width + 16, code.height + 16);
    for (const int turn : order[wide ? 1 : 0]) {
        std::array<cv::Point2d, 4> sheet;
        for (int i = 0; i < 4; ++i) {
            sheet[i] = image[(i + turn) % 4];
        }
        const cv::Matx33d frameToImage = homography(FrameCorners, sheet);
        const cv::Mat patch = redrawn(gray, frameToImage, codeArea, CodeScale);
        auto text = decodeUpright(patch);
        if (!text) {
            cv::Mat sharp;
            cv::threshold(flattened(patch, static_cast<int>(CodeScale * 12) | 1), sharp, 0, 255,
                          cv::THRESH_BINARY | cv::THRESH_OTSU);
            text = decodeUpright(sharp);
        }
        if (text) {
            found.kind = PageKind::Sheet;
            found.codeText = *text;
            found.frameToImage = frameToImage;
            found.markers = sheet;
            return found;
        }
    }
    found.kind = PageKind::NoCode;
    found.markers = image;
    found.frameToImage = homography(FrameCorners, image);
    return found;
}

BoxState decideBox(double darkness, double inked, double emptyLevel) {
    if (inked >= CancelledInked && darkness >= CancelledLeast) {
        return BoxState::Cancelled;
    }
    if (darkness > TickedMost || inked > TickedInkedMost) {
        return BoxState::Uncertain;
    }
    if (darkness <= emptyLevel + EmptyBand && inked < MarkInked) {
        return BoxState::Empty;
    }
    if (darkness >= emptyLevel + TickedBand && inked >= MarkInked) {
        return BoxState::Ticked;
    }
    return BoxState::Uncertain;
}

std::vector<BoxReading> readBoxes(const cv::Mat& gray, const PageFound& found,
                                  const SheetLayout& layout) {
    std::vector<BoxReading> readings;
    if (layout.boxes.empty()) {
        return readings;
    }
    // The whole frame, redrawn upright; the paper's level taken around every
    // point, wider than a blackened box.
    const double margin = MarkerSide;
    const cv::Rect2d area(-margin, -margin, FrameWidth + 2 * margin, FrameHeight + 2 * margin);
    const cv::Mat sheet = redrawn(gray, found.frameToImage, area, MeasureScale);
    cv::Mat flat;
    flattened(sheet, static_cast<int>(MeasureScale * BoxSide * 1.6) | 1)
        .convertTo(flat, CV_32F, 1.0 / 255);
    const auto at = [&](double fx, double fy) {
        return cv::Point2d((fx - area.x) * MeasureScale, (fy - area.y) * MeasureScale);
    };
    // The ink's own level: the hearts of the four markers against the paper
    // around each.
    std::vector<double> markerLevels;
    const cv::Rect whole(0, 0, sheet.cols, sheet.rows);
    for (const auto& corner : FrameCorners) {
        const cv::Point2d c = at(corner.x, corner.y);
        const auto square = [&](double half) {
            return cv::Rect(cv::Point(static_cast<int>(c.x - half), static_cast<int>(c.y - half)),
                            cv::Point(static_cast<int>(c.x + half), static_cast<int>(c.y + half))) &
                   whole;
        };
        const cv::Mat around = sheet(square(MarkerSide * MeasureScale));
        double lightest = 0;
        cv::Mat smooth;
        cv::blur(around, smooth, cv::Size(5, 5));
        cv::minMaxLoc(smooth, nullptr, &lightest);
        const double heart = cv::mean(sheet(square(MarkerSide * MeasureScale * 0.25)))[0];
        markerLevels.push_back(lightest > 0 ? heart / lightest : 0.0);
    }
    const double inkLevel = std::min(0.5, quantile(markerLevels, 0.5));
    for (const auto& box : layout.boxes) {
        const Point corner = toFrame(layout, {box.rect.x, box.rect.y});
        const double inset = box.rect.width * BoxInset;
        const cv::Point2d a = at(corner.x + inset, corner.y + inset);
        const cv::Point2d b =
            at(corner.x + box.rect.width - inset, corner.y + box.rect.height - inset);
        const cv::Rect inside =
            cv::Rect(
                cv::Point(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y))),
                cv::Point(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)))) &
            cv::Rect(0, 0, flat.cols, flat.rows);
        double darkness = 0;
        double inked = 0;
        if (inside.area() > 0) {
            cv::Mat dark;
            cv::Mat(1.0 - flat(inside)).convertTo(dark, CV_32F, 1.0 / (1.0 - inkLevel));
            cv::min(dark, 1.0, dark);
            darkness = std::clamp(cv::mean(dark)[0], 0.0, 1.0);
            inked = cv::countNonZero(dark >= StrokeLeast) / static_cast<double>(inside.area());
        }
        readings.push_back({box, BoxState::Empty, darkness, inked});
    }
    std::vector<double> levels;
    for (const auto& r : readings) {
        levels.push_back(r.darkness);
    }
    // The empty boxes of the page: the lighter part of its boxes, a page of
    // many ticks all the same never taken for a page of dark paper.
    const double emptyLevel = std::min(0.03, quantile(levels, 0.2));
    for (auto& r : readings) {
        r.state = decideBox(r.darkness, r.inked, emptyLevel);
    }
    return readings;
}

} // namespace talora::scanning
