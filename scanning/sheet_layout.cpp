/*
 * Computes the place of every part of an answer sheet and writes these places as JSON. The parts
 * have fixed coordinates in a frame whose origin is the centre of the top-left marker;
 * sheetLayout() centres that frame on the paper and shifts the parts by the same offset. Changing
 * the paper therefore moves the frame but not what stands inside it.
 */
#include "sheet_layout.h"

#include "numbers.h"

namespace talora::scanning {

namespace {

constexpr double A4Width = 595.2756;
constexpr double A4Height = 841.8898;
constexpr double LetterWidth = 612;
constexpr double LetterHeight = 792;

// Frame coordinates of the parts.
constexpr Rect CodeInFrame{366, 18, 124, 124};
constexpr Rect HeadingInFrame{20, 18, 330, 110};
constexpr Point InstructionInFrame{20, 148};
// Row q (from 0) starts at 178 + 24q and box n at 110 + 46(n - 1). The 20th row ends at 634 + 14 =
// 648 and the 8th box at 432 + 14 = 446, both inside the 510 x 680 frame: larger pitches must
// still fit.
constexpr double FirstRowTop = 178;
constexpr double RowPitch = 24;
constexpr double FirstBoxLeft = 110;
constexpr double BoxPitch = 46;

std::string number(double value) {
    return fixedText(value, 2);
}

std::string rectJson(const Rect& r) {
    return "[" + number(r.x) + ", " + number(r.y) + ", " + number(r.width) + ", " +
           number(r.height) + "]";
}

} // namespace

Rect codeInFrame() {
    return CodeInFrame;
}

// A shift alone, without scale or rotation, and the exact reverse of toPage().
Point toFrame(const SheetLayout& layout, Point page) {
    return {page.x - layout.markers[0].x, page.y - layout.markers[0].y};
}

Point toPage(const SheetLayout& layout, Point frame) {
    return {frame.x + layout.markers[0].x, frame.y + layout.markers[0].y};
}

SheetLayout sheetLayout(std::span<const QuestionRecord> records, Paper paper) {
    SheetLayout layout;
    layout.pageWidth = paper == Paper::A4 ? A4Width : LetterWidth;
    layout.pageHeight = paper == Paper::A4 ? A4Height : LetterHeight;
    // On Letter paper this gives left = (612 - 510) / 2 = 51 and top = (792 - 680) / 2 = 56.
    const double left = (layout.pageWidth - FrameWidth) / 2;
    const double top = (layout.pageHeight - FrameHeight) / 2;
    // The markers must be set before toPage() is called below, since it takes markers[0] as the
    // origin.
    layout.markers = {Point{left, top}, Point{left + FrameWidth, top},
                      Point{left + FrameWidth, top + FrameHeight}, Point{left, top + FrameHeight}};
    auto placed = [&](Rect r) { return Rect{r.x + left, r.y + top, r.width, r.height}; };
    layout.code = placed(CodeInFrame);
    layout.heading = placed(HeadingInFrame);
    layout.instruction = toPage(layout, InstructionInFrame);
    // Records past MaxQuestions get neither a row nor boxes.
    const std::size_t count = records.size() < MaxQuestions ? records.size() : MaxQuestions;
    for (std::size_t q = 0; q < count; ++q) {
        const double rowTop = FirstRowTop + RowPitch * static_cast<double>(q);
        layout.rows.push_back({static_cast<int>(q + 1), toPage(layout, {20, rowTop})});
        int shown = 0;
        for (int k = 1; k <= ProposalCount; ++k) {
            // Empty proposals leave no gap. If only proposals 1 and 3 have a text, proposal 3 is
            // shown as number 2, at 110 + 46 = 156 in the frame, but keeps 3 as its proposal.
            if (records[q].proposalText(k).empty()) {
                continue;
            }
            ++shown;
            const Rect box{FirstBoxLeft + BoxPitch * (shown - 1), rowTop, BoxSide, BoxSide};
            layout.boxes.push_back({static_cast<int>(q + 1), k, shown, placed(box)});
        }
    }
    return layout;
}

std::string layoutJson(const SheetLayout& layout, int pages) {
    std::string page = "{\"size\": [" + number(layout.pageWidth) + ", " +
                       number(layout.pageHeight) + "], \"markers\": [";
    for (std::size_t i = 0; i < layout.markers.size(); ++i) {
        page += (i ? ", [" : "[") + number(layout.markers[i].x) + ", " +
                number(layout.markers[i].y) + "]";
    }
    page += "], \"code\": " + rectJson(layout.code) + ", \"boxes\": [";
    for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
        const auto& b = layout.boxes[i];
        page += std::string(i ? ", " : "") + "{\"question\": " + integerText(b.question) +
                ", \"proposal\": " + integerText(b.proposal) + ", \"rect\": " + rectJson(b.rect) +
                "}";
    }
    page += "]}";
    // The page is described once and repeated, as all sheets are alike; zero pages give an empty
    // list.
    std::string out = "{\"pages\": [";
    for (int p = 0; p < pages; ++p) {
        out += (p ? ",\n  " : "\n  ") + page;
    }
    return out + "\n]}\n";
}

} // namespace talora::scanning
