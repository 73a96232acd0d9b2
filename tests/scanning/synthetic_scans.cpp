/*
 * Draws known pen marks into the boxes of a rendered answer sheet, then passes a page through
 * simulated copier and camera faults. Both functions expect single-channel grey images and seed a
 * generator of their own, so neither depends on earlier calls. drawMarks changes the page in
 * place; damaged leaves its input alone and carries one working image through the steps. Their
 * order is fixed, from paper level and geometry through light, blur and noise to JPEG, because
 * each works on what the one before produced.
 */
#include "synthetic_scans.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace talora::testing {

// Box rectangles are in points, 72 to the inch: at 144 dpi a box 10 points wide becomes 20 pixels.
// dpi must be the one the page was rendered at. An index outside the layout, negative ones
// included, makes at() throw.
void drawMarks(cv::Mat& page, const scanning::SheetLayout& layout, double dpi,
               const std::vector<MarkedBox>& marks, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wobble(-0.12, 0.12);
    const double px = dpi / 72;
    for (const auto& m : marks) {
        const auto& r = layout.boxes.at(static_cast<std::size_t>(m.index)).rect;
        const cv::Point2d a(r.x * px, r.y * px);
        const cv::Point2d b((r.x + r.width) * px, (r.y + r.height) * px);
        const double side = b.x - a.x;
        // Maps a fraction of the box to a pixel, shifted by up to 12 % of the side, with a fresh
        // draw for each coordinate. The width serves for both axes, so boxes are taken as square.
        // With a side of 20, a fraction of 0.05 lands between -1.4 and 3.4 pixels from the edge.
        const auto at = [&](double fx, double fy) {
            return cv::Point(static_cast<int>(std::lround(a.x + side * (fx + wobble(random)))),
                             static_cast<int>(std::lround(a.y + side * (fy + wobble(random)))));
        };
        // 1.3 points wide: 3 pixels at 150 dpi. The floor of 1 matters at low resolutions, as a
        // line needs some thickness.
        const int pen = std::max(1, static_cast<int>(std::lround(1.3 * px)));
        switch (m.mark) {
        case Mark::None:
            break;
        case Mark::Cross:
            cv::line(page, at(0.05, 0.05), at(0.95, 0.95), cv::Scalar(20), pen, cv::LINE_AA);
            cv::line(page, at(0.95, 0.05), at(0.05, 0.95), cv::Scalar(20), pen, cv::LINE_AA);
            break;
        case Mark::Tick:
            cv::line(page, at(0.15, 0.55), at(0.4, 0.85), cv::Scalar(30), pen, cv::LINE_AA);
            cv::line(page, at(0.4, 0.85), at(0.9, 0.1), cv::Scalar(30), pen, cv::LINE_AA);
            break;
        case Mark::LightPencil:
            cv::line(page, at(0.1, 0.1), at(0.9, 0.9), cv::Scalar(150), pen, cv::LINE_AA);
            cv::line(page, at(0.9, 0.1), at(0.1, 0.9), cv::Scalar(150), pen, cv::LINE_AA);
            break;
        case Mark::Fill:
            cv::rectangle(page, cv::Rect(cv::Point(a), cv::Point(b)), cv::Scalar(25), cv::FILLED);
            break;
        case Mark::ThreeQuarters:
            cv::rectangle(page,
                          cv::Rect(cv::Point(a), cv::Point(static_cast<int>(b.x),
                                                           static_cast<int>(a.y + side * 0.75))),
                          cv::Scalar(25), cv::FILLED);
            break;
        case Mark::Smudge:
            cv::rectangle(page, cv::Rect(cv::Point(a), cv::Point(b)), cv::Scalar(228), cv::FILLED);
            // The stain has covered the printed outline, so the border is drawn again on top.
            cv::rectangle(page, cv::Rect(cv::Point(a), cv::Point(b)), cv::Scalar(0), pen / 2 + 1);
            break;
        }
    }
}

cv::Mat damaged(const cv::Mat& page, const Damage& damage, std::uint32_t seed) {
    std::mt19937 random(seed);
    // With paper 240 and contrast 0.5, white 255 becomes 240 and black 0 becomes 120.
    cv::Mat out;
    // The paper's grey: white becomes that level; a faded copy brings the ink
    // towards it.
    page.convertTo(out, CV_8U, damage.paper / 255.0 * damage.contrast,
                   damage.paper * (1 - damage.contrast));
    if (damage.letterGlass) {
        // The page's width is taken as the 210 mm of A4: 2100 pixels give 10 per mm and a glass of
        // about 2159 by 2794. The strip on the right keeps the paper's grey. The page must have at
        // least as many rows as the glass, or the cut is out of range.
        const double perMm = out.cols / 210.0;
        cv::Mat glass(static_cast<int>(279.4 * perMm), static_cast<int>(215.9 * perMm), CV_8UC1,
                      cv::Scalar(damage.paper));
        out(cv::Rect(0, 0, out.cols, glass.rows))
            .copyTo(glass(cv::Rect(0, 0, out.cols, glass.rows)));
        out = glass;
    }
    const double w = out.cols;
    const double h = out.rows;
    if (damage.rotation != 0 || damage.perspective != 0 || damage.scale != 1) {
        // The page's corners moved: rotated about the centre, pulled in
        // unevenly for perspective, scaled; the background is a desk.
        const cv::Point2f centre(static_cast<float>(w / 2), static_cast<float>(h / 2));
        const double angle = damage.rotation * CV_PI / 180;
        const double p = damage.perspective;
        const cv::Point2d corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        const cv::Point2d pull[4] = {
            {p * w, p * h * 0.5}, {-p * w * 0.3, 0}, {0, 0}, {p * w * 0.6, -p * h * 0.2}};
        cv::Point2f from[4];
        cv::Point2f to[4];
        for (int i = 0; i < 4; ++i) {
            from[i] =
                cv::Point2f(static_cast<float>(corners[i].x), static_cast<float>(corners[i].y));
            const cv::Point2d moved = corners[i] + pull[i] - cv::Point2d(centre);
            // Image y grows downwards, so these signs turn anticlockwise: at 90 degrees a point
            // right of the centre goes above it.
            const cv::Point2d turned(moved.x * std::cos(angle) + moved.y * std::sin(angle),
                                     -moved.x * std::sin(angle) + moved.y * std::cos(angle));
            const cv::Point2d placed = (turned + cv::Point2d(centre)) * damage.scale;
            to[i] = cv::Point2f(static_cast<float>(placed.x), static_cast<float>(placed.y));
        }
        // The glass is larger than the page turned on it.
        cv::Rect2f bounds = cv::boundingRect(std::vector<cv::Point2f>(to, to + 4));
        const float margin = static_cast<float>(12 * damage.scale);
        // One shift for all four corners keeps the shape and puts its bounding box at (margin,
        // margin). A pure change of scale gets this margin too.
        for (auto& t : to) {
            t -= bounds.tl() - cv::Point2f(margin, margin);
        }
        cv::Mat moved;
        cv::warpPerspective(out, moved, cv::getPerspectiveTransform(from, to),
                            cv::Size(static_cast<int>(bounds.width + 2 * margin),
                                     static_cast<int>(bounds.height + 2 * margin)),
                            damage.scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT,
                            cv::Scalar(damage.desk >= 0 ? damage.desk : damage.paper * 0.9));
        out = moved;
    }
    if (damage.shadow > 0) {
        // Darkens along the diagonal, from nothing at the top left. With shadow 0.4 the middle is
        // multiplied by 0.8, so 200 becomes 160.
        cv::Mat shade(out.size(), CV_32F);
        for (int y = 0; y < shade.rows; ++y) {
            for (int x = 0; x < shade.cols; ++x) {
                const double t =
                    (static_cast<double>(x) / shade.cols + static_cast<double>(y) / shade.rows) / 2;
                shade.at<float>(y, x) = static_cast<float>(1 - damage.shadow * t);
            }
        }
        cv::Mat f;
        out.convertTo(f, CV_32F);
        cv::multiply(f, shade, f);
        f.convertTo(out, CV_8U);
    }
    if (damage.blur > 0) {
        cv::GaussianBlur(out, out, cv::Size(), damage.blur);
    }
    if (damage.noise > 0) {
        // Signed 16-bit values hold negative noise and sums above 255; converting back clamps them
        // to 0..255. The seed has no other use here.
        cv::Mat noise(out.size(), CV_16S);
        cv::RNG rng(random());
        rng.fill(noise, cv::RNG::NORMAL, 0, damage.noise);
        cv::Mat wide;
        out.convertTo(wide, CV_16S);
        wide += noise;
        wide.convertTo(out, CV_8U);
    }
    if (damage.oneBit) {
        // A copier's text mode: black where the page is clearly darker than
        // the paper around.
        const int block = (std::max(out.cols, out.rows) / 10) | 1;
        cv::adaptiveThreshold(out, out, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, block,
                              40);
    }
    if (damage.upsideDown) {
        cv::rotate(out, out, cv::ROTATE_180);
    }
    if (damage.quarterTurn) {
        cv::rotate(out, out, cv::ROTATE_90_CLOCKWISE);
    }
    // Encoded last, so the artefacts fall on the final image; after the 1-bit step they can bring
    // greys back.
    if (damage.jpegQuality > 0) {
        std::vector<std::uint8_t> bytes;
        cv::imencode(".jpg", out, bytes, {cv::IMWRITE_JPEG_QUALITY, damage.jpegQuality});
        out = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
    }
    return out;
}

} // namespace talora::testing
