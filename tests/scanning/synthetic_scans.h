#pragma once
// Synthetic scans with exact ground truth: a rendered answer sheet, pen marks
// of several kinds drawn into chosen boxes, then the damage of a copier or a
// phone (rotation, perspective, scale, blur, noise, shadow, JPEG, 1-bit,
// upside down).

#include "sheet_layout.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace talora::testing {

enum class Mark {
    None,
    Cross,         // two pen strokes corner to corner
    Tick,          // a check mark
    LightPencil,   // a cross in light grey pencil
    Fill,          // blackened: the box cancelled
    ThreeQuarters, // three quarters of the box black
    Smudge,        // a faint grey stain, neither empty nor a mark
};

struct MarkedBox {
    int index = 0; // in the layout's boxes
    Mark mark = Mark::None;
};

// The page (rendered at dpi from the sheet's PDF) with the marks drawn.
void drawMarks(cv::Mat& page, const scanning::SheetLayout& layout, double dpi,
               const std::vector<MarkedBox>& marks, std::uint32_t seed = 1);

struct Damage {
    double rotation = 0;    // degrees, anticlockwise
    double perspective = 0; // 0 none; 0.05 a phone held a little aslant
    double scale = 1;       // the output's resolution against the input's
    double blur = 0;        // Gaussian sigma in pixels
    double noise = 0;       // standard deviation of grey noise
    double shadow = 0;      // 0 none; 0.4 a corner 40 % darker
    double paper = 255;     // the paper's grey (a copier's background)
    int jpegQuality = 0;    // 0 no JPEG
    bool oneBit = false;    // a copier's black-and-white page
    bool upsideDown = false;
    bool quarterTurn = false;
    // An A4 page scanned on a Letter glass: wider by 6 mm, cut 18 mm short
    // at the bottom.
    bool letterGlass = false;
    double contrast = 1; // below 1: a faded copy, the ink nearer the paper's grey
    double desk = -1;    // the grey around a turned page; -1: a little darker than the paper
};

cv::Mat damaged(const cv::Mat& page, const Damage& damage, std::uint32_t seed = 1);

} // namespace talora::testing
