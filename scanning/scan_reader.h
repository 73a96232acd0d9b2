#pragma once
// Reading one scanned page: find the four corner markers, fit the
// perspective that takes the sheet's frame onto the image (any rotation, a
// phone photo's perspective, any scale), read the code, then measure the ink
// of every box and decide.
//
// The decision is taken from the page's own darkness: every pixel is set
// against the paper around it (a grey paper, a darker copier or a shadow do
// not move the scale) and against the ink of the page's markers; the empty
// boxes of the page are the reference. A box whose darkness lies between the
// empty ones and the ticked ones, or between a tick and a blackened box, is
// uncertain: it is asked about, never guessed.

#include "sheet_layout.h"

#include <opencv2/core.hpp>

#include <array>
#include <string>
#include <vector>

namespace talora::scanning {

enum class PageKind {
    Sheet,   // markers and code found
    Blank,   // nothing on it (the back of a duplex scan)
    NoSheet, // something, but not the four markers of a sheet
    NoCode,  // the markers, but no code of ours could be read
};

struct PageFound {
    PageKind kind = PageKind::NoSheet;
    std::string codeText; // what the code holds, as read (any bytes)
    // Frame coordinates (points from the top-left marker's centre, the sheet
    // upright) to image pixels.
    cv::Matx33d frameToImage = cv::Matx33d::eye();
    std::array<cv::Point2d, 4>
        markers{}; // in the image: top-left, top-right, bottom-right, bottom-left of the sheet
};

PageFound findSheet(const cv::Mat& gray);

enum class BoxState { Empty, Ticked, Cancelled, Uncertain };

struct BoxReading {
    SheetBox box;
    BoxState state = BoxState::Empty;
    double darkness = 0; // 0 (paper) to 1 (the markers' ink), over the box's inside
    double inked = 0;    // the part of the box's inside that is a stroke's ink
};

// The limits of the decision. Two measures of the box's inside: its
// darkness (0 paper to 1 the markers' ink) and the part of it that is a
// stroke (pixels at least StrokeLeast dark). A box is empty up to the page's
// empty level plus EmptyBand with no stroke to speak of; ticked from that
// level plus TickedBand with at least MarkInked of strokes, up to TickedMost
// dark and TickedInkedMost of strokes (a cross never covers more);
// blackened (cancelled) when CancelledInked of it is stroke and it is at
// least CancelledLeast dark (a pen is lighter than the printer's toner).
// Anything between is uncertain.
inline constexpr double EmptyBand = 0.05;
inline constexpr double TickedBand = 0.09;
inline constexpr double TickedMost = 0.7;
inline constexpr double StrokeLeast = 0.3;
inline constexpr double MarkInked = 0.08;
inline constexpr double TickedInkedMost = 0.75;
inline constexpr double CancelledInked = 0.95;
inline constexpr double CancelledLeast = 0.5;

// The boxes of the layout on the page that findSheet found, in the layout's
// order.
std::vector<BoxReading> readBoxes(const cv::Mat& gray, const PageFound& found,
                                  const SheetLayout& layout);

// The decision for a box of that darkness and stroke part on a page whose
// empty boxes lie at emptyLevel.
BoxState decideBox(double darkness, double inked, double emptyLevel);

} // namespace talora::scanning
