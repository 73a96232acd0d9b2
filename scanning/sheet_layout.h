#pragma once
// Where everything stands on an answer sheet, in PDF points (1/72 inch) from
// the top-left corner of the page. The printer draws from it and the scan
// reader measures from it: both take it from the same questionnaire.
//
// The four corner markers frame the same area on A4 and on Letter paper, and
// everything inside is placed from the top-left marker: a sheet printed on
// one paper and scanned on the other reads alike.

#include "questionnaire_records.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace talora::scanning {

enum class Paper { A4, Letter };

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Distance between the markers' centres, and the markers' side.
inline constexpr double FrameWidth = 510;  // 180 mm
inline constexpr double FrameHeight = 680; // 240 mm
inline constexpr double MarkerSide = 24;
inline constexpr double BoxSide = 14;

struct SheetBox {
    int question = 0; // the question's place, 1 to 20
    int proposal = 0; // the proposal's place in the questionnaire, 1 to 8 (its bit)
    int number = 0;   // its number as the pupil sees it: 1, 2... over the non-empty ones
    Rect rect;
};

struct QuestionRow {
    int question = 0;
    Point label; // top-left of "Question N"
};

struct SheetLayout {
    double pageWidth = 0;
    double pageHeight = 0;
    std::array<Point, 4> markers{}; // centres: top-left, top-right, bottom-right, bottom-left
    Rect code;                      // the code with its quiet zone
    Rect heading;                   // title, questionnaire, sheet number, name
    Point instruction;              // top-left of the printed instruction
    std::vector<QuestionRow> rows;
    std::vector<SheetBox> boxes; // question by question, proposal by proposal
};

// The sheet of the questionnaire's records on that paper: a row per question,
// a box per non-empty proposal.
SheetLayout sheetLayout(std::span<const QuestionRecord> records, Paper paper);

// The code's place in frame coordinates, the same on every sheet: the reader
// looks there before it knows the questionnaire.
Rect codeInFrame();

// The same point in frame coordinates (from the top-left marker's centre) and
// back.
Point toFrame(const SheetLayout& layout, Point page);
Point toPage(const SheetLayout& layout, Point frame);

// The layout file: {"pages": [{"size": [W, H], "markers": [[X, Y], ...],
// "code": [X, Y, W, H], "boxes": [{"question": Q, "proposal": P, "rect": [X,
// Y, W, H]}, ...]}, ...]}, one page per sheet, every sheet alike.
std::string layoutJson(const SheetLayout& layout, int pages);

} // namespace talora::scanning
