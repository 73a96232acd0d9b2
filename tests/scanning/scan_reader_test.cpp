/*
 * Checks the steps of reading a page without the commands around them, on sheets rendered in
 * memory. findSheet comes first and finds the markers and the code's text; parseCodeText turns
 * that text into a sheet code, and readBoxes uses the found sheet and the layout to give each box
 * a state. Pages are rendered, marked and only then damaged, since marks are placed by the
 * undamaged layout. The last tests take the decision bands, the code's text and the questions'
 * fingerprint on their own.
 */
#include "paper_fixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <map>

using namespace talora;
using namespace talora::testing;
using scanning::BoxState;

namespace {

struct Sheet {
    // Must stay above code: members are initialised in the order they are declared, and the
    // fingerprint is computed from these records.
    std::vector<QuestionRecord> records = recordsOf(paperQuestions());
    scanning::SheetCode code{"PAPIER.QCM", scanning::questionsFingerprint(records), 7, "Zoé"};
    scanning::SheetLayout layout(scanning::Paper paper = scanning::Paper::A4) const {
        return scanning::sheetLayout(records, paper);
    }
};

// The marks drawn and what the reading must decide for each of them; every
// other box is empty.
const std::vector<MarkedBox> Marks = {
    {1, Mark::Cross},        {5, Mark::Tick},   {7, Mark::Cross},        {9, Mark::Fill},
    {10, Mark::LightPencil}, {12, Mark::Cross}, {15, Mark::Fill},        {16, Mark::Cross},
    {19, Mark::Cross},       {20, Mark::Tick},  {24, Mark::LightPencil},
};

// The default covers the cross, the tick and the light pencil, all to be read as ticked. A new
// kind of mark would also be expected as ticked until it gets its own case.
BoxState expectedFor(Mark mark) {
    switch (mark) {
    case Mark::None:
        return BoxState::Empty;
    case Mark::Fill:
        return BoxState::Cancelled;
    case Mark::ThreeQuarters:
    case Mark::Smudge:
        return BoxState::Uncertain;
    default:
        return BoxState::Ticked;
    }
}

const char* stateName(BoxState s) {
    switch (s) {
    case BoxState::Empty:
        return "vide";
    case BoxState::Ticked:
        return "cochée";
    case BoxState::Cancelled:
        return "annulée";
    case BoxState::Uncertain:
        return "incertaine";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a state is added without a name.
    return "?";
}

// Reads the page and checks every box against the marks drawn.
void expectDecisions(const cv::Mat& scan, const Sheet& sheet, const scanning::SheetLayout& layout,
                     const std::vector<MarkedBox>& marks, const std::string& label) {
    // A failed ASSERT leaves this function only; the caller goes on with its next case, which is
    // why each message carries the label.
    const auto found = scanning::findSheet(scan);
    ASSERT_EQ(found.kind, scanning::PageKind::Sheet) << label;
    ASSERT_EQ(scanning::parseCodeText(found.codeText), sheet.code) << label;
    const auto boxes = scanning::readBoxes(scan, found, layout);
    // Boxes are matched to marks by position alone, so the reading must return as many boxes as
    // the layout has.
    ASSERT_EQ(boxes.size(), layout.boxes.size()) << label;
    std::map<int, Mark> drawn;
    for (const auto& m : marks) {
        // If a box is listed twice, the last mark is the one expected.
        drawn[m.index] = m.mark;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto it = drawn.find(static_cast<int>(i));
        const Mark mark = it == drawn.end() ? Mark::None : it->second;
        EXPECT_EQ(boxes[i].state, expectedFor(mark))
            << label << ": question " << boxes[i].box.question << ", proposition "
            << boxes[i].box.number << " lue " << stateName(boxes[i].state) << " (noirceur "
            << boxes[i].darkness << ", encre " << boxes[i].inked << ")";
    }
}

} // namespace

// One sheet, marked alike, through the damage of copiers and phones: every
// box decided right, none left uncertain.
TEST(ScanReader, DecidesEveryBoxThroughDamage) {
    const Sheet sheet;
    struct Case {
        const char* label;
        // The resolution for rendering and marking, before any damage. A scale of 0.75 then brings
        // a page of 200 dpi down to 150.
        double dpi;
        Damage damage;
        // The paper size, used for both the layout and the rendering; the paper in Damage is a
        // number, 190 for the grey sheet.
        scanning::Paper paper = scanning::Paper::A4;
    } cases[] = {
        {"clean, 200 dpi", 200, {}},
        {"copier, 300 dpi, 3 degrees, noise", 300, {.rotation = 3, .noise = 8}},
        {"turned 10 degrees the other way", 200, {.rotation = -10}},
        {"upside down, 1-bit copier page",
         300,
         {.rotation = 1.5, .oneBit = true, .upsideDown = true}},
        {"a quarter turn", 200, {.quarterTurn = true}},
        {"phone photo: perspective, shadow, blur, JPEG 40, 150 dpi",
         200,
         {.rotation = 4,
          .perspective = 0.05,
          .scale = 0.75,
          .blur = 1.0,
          .noise = 4,
          .shadow = 0.35,
          .jpegQuality = 40}},
        {"grey paper, darker copier", 200, {.noise = 5, .paper = 190}},
        {"Letter paper", 200, {.rotation = -2}, scanning::Paper::Letter},
        {"an A4 sheet on a Letter glass", 300, {.rotation = 1, .letterGlass = true}},
        {"a faded copy", 200, {.rotation = 1, .noise = 4, .paper = 235, .contrast = 0.5}},
        {"a phone photo on a dark desk",
         200,
         {.rotation = 6, .perspective = 0.04, .scale = 0.9, .noise = 3, .desk = 40}},
        {"600 dpi", 600, {.rotation = 0.5}},
    };
    for (const auto& c : cases) {
        const auto layout = sheet.layout(c.paper);
        cv::Mat page = renderedSheet(layout, sheet.code, c.dpi, c.paper);
        // The boxes are where the layout says only on the straight page at this resolution; on a
        // turned or reduced page the marks would miss them.
        drawMarks(page, layout, c.dpi, Marks);
        expectDecisions(damaged(page, c.damage), sheet, layout, Marks, c.label);
    }
}

// A box three quarters black is neither a cross nor a cancellation, and a
// grey stain is neither empty nor a mark: both are asked about.
TEST(ScanReader, DoubtfulBoxesAreUncertainNeverGuessed) {
    const Sheet sheet;
    const auto layout = sheet.layout();
    const std::vector<MarkedBox> marks = {
        {0, Mark::ThreeQuarters}, {2, Mark::Cross}, {8, Mark::Smudge}, {13, Mark::Fill}};
    // The same verdicts are required on a clean page and on a turned, noisy one. The cross and the
    // filled box among the marks check that caution does not spread to clear cases.
    for (const Damage& damage : {Damage{}, Damage{.rotation = 2, .noise = 6}}) {
        // Rendered again for each pass, because drawMarks draws on the page it is given.
        cv::Mat page = renderedSheet(layout, sheet.code, 200);
        drawMarks(page, layout, 200, marks);
        expectDecisions(damaged(page, damage), sheet, layout, marks, "doubtful");
    }
}

// On a copy faded to a third of its contrast the sheet is still found and a
// pen's cross still read; a light pencil's is too faint to be sure of:
// asked about, never taken for an empty box.
TEST(ScanReader, AVeryFadedCopyAsksAboutThePencil) {
    const Sheet sheet;
    const auto layout = sheet.layout();
    cv::Mat page = renderedSheet(layout, sheet.code, 200);
    drawMarks(page, layout, 200, {{1, Mark::Cross}, {10, Mark::LightPencil}});
    const cv::Mat scan = damaged(page, {.noise = 3, .paper = 235, .contrast = 0.3});
    const auto found = scanning::findSheet(scan);
    ASSERT_EQ(found.kind, scanning::PageKind::Sheet);
    const auto boxes = scanning::readBoxes(scan, found, layout);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Written out here because expectedFor would want the pencil in box 10 read as ticked,
        // which at this contrast is no longer asked of the reader.
        const BoxState expected = i == 1    ? BoxState::Ticked
                                  : i == 10 ? BoxState::Uncertain
                                            : BoxState::Empty;
        EXPECT_EQ(boxes[i].state, expected) << i << ": " << boxes[i].darkness;
    }
}

// The bands of the decision, on a page whose empty boxes read 0.02.
TEST(ScanReader, DecisionBands) {
    struct Case {
        double darkness;
        // Neither measure is enough alone. A darkness of 0.12 is a tick with 0.2 inked but
        // doubtful with 0.02, and 0.72 is a cancellation with 0.96 inked but doubtful with 0.7.
        double inked;
        BoxState expected;
    } cases[] = {
        {0.0, 0.0, BoxState::Empty},       {0.07, 0.0, BoxState::Empty},
        {0.05, 0.1, BoxState::Uncertain},  {0.09, 0.2, BoxState::Uncertain},
        {0.12, 0.2, BoxState::Ticked},     {0.12, 0.02, BoxState::Uncertain},
        {0.45, 0.5, BoxState::Ticked},     {0.62, 0.7, BoxState::Ticked},
        {0.50, 0.8, BoxState::Uncertain},  {0.72, 0.7, BoxState::Uncertain},
        {0.72, 0.96, BoxState::Cancelled}, {1.0, 1.0, BoxState::Cancelled},
        {0.4, 1.0, BoxState::Uncertain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanning::decideBox(c.darkness, c.inked, 0.02), c.expected)
            << c.darkness << " " << c.inked;
    }
}

// What is not a readable sheet is told apart: the back of a duplex scan, a
// page of something else, a sheet whose code is gone.
TEST(ScanReader, PagesThatAreNoSheet) {
    const Sheet sheet;
    const auto layout = sheet.layout();
    // A4 at 200 dpi, 1654 pixels wide and 2339 high, slightly off white.
    cv::Mat blank(2339, 1654, CV_8UC1, cv::Scalar(250));
    // A plain copy of a cv::Mat shares its pixels, so without clone the text would be written on
    // the blank page too.
    cv::Mat letter = blank.clone();
    for (int line = 0; line < 40; ++line) {
        cv::putText(letter, "Madame, Monsieur, veuillez trouver ci-joint", {120, 150 + line * 50},
                    cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(0), 2);
    }
    cv::Mat noCode = renderedSheet(layout, sheet.code, 200);
    const double px = 200.0 / 72;
    // Only the code's area is painted white. The markers stay, so the page must be told apart as a
    // sheet without a code and not as some other page.
    cv::rectangle(noCode,
                  cv::Rect(static_cast<int>(layout.code.x * px),
                           static_cast<int>(layout.code.y * px),
                           static_cast<int>(layout.code.width * px),
                           static_cast<int>(layout.code.height * px)),
                  cv::Scalar(255), cv::FILLED);
    struct Case {
        const char* label;
        cv::Mat page;
        scanning::PageKind expected;
    } cases[] = {
        {"blank", damaged(blank, {.noise = 4}), scanning::PageKind::Blank},
        {"a letter", letter, scanning::PageKind::NoSheet},
        {"code erased", noCode, scanning::PageKind::NoCode},
        {"tiny image", cv::Mat(20, 20, CV_8UC1, cv::Scalar(0)), scanning::PageKind::NoSheet},
    };
    for (const auto& c : cases) {
        // The tiny image is entirely black and too small to hold a sheet; it must come back as no
        // sheet and not as a blank page.
        EXPECT_EQ(scanning::findSheet(c.page).kind, c.expected) << c.label;
    }
}

// What a code may hold: a QR code can hold anything at all, and only a code
// of ours, whole, is taken.
TEST(SheetCode, OnlyAWholeCodeOfOursIsTaken) {
    // The pupil's name is in Windows-1252, where \x80 is the euro sign. The code's text carries
    // names as UTF-8, so the round trip has to convert them both ways.
    const scanning::SheetCode full{"GÉO.QCM", "0123456789abcdef", 12, "Zo\xe9 \x80uros"};
    EXPECT_EQ(scanning::parseCodeText(scanning::codeText(full)), full);
    // 9999 is the highest number accepted, as 10000 is refused below, and a sheet without a
    // pupil's name is valid.
    const scanning::SheetCode numbered{"G\xc9O.QCM", "fedcba9876543210", 9999, {}};
    EXPECT_EQ(scanning::parseCodeText(scanning::codeText(numbered)), numbered)
        << "a file name that is not UTF-8 comes back as its bytes";
    // Three correct lines that lack only the number. Most of the refused texts add one wrong thing
    // to them, so a refusal points to that one rule.
    const std::string head = "TALORA-FEUILLE 1\nQ GEO.QCM\nE 0123456789abcdef\n";
    const struct {
        const char* label;
        std::string text;
    } refused[] = {
        {"another header", "TALORA-FEUILLE 2\nQ GEO.QCM\nE 0123456789abcdef\nN 1"},
        {"no number", head},
        {"number 0", head + "N 0"},
        {"number 10000", head + "N 10000"},
        {"number with a sign", head + "N +3"},
        {"fingerprint in capitals", "TALORA-FEUILLE 1\nQ A\nE 0123456789ABCDEF\nN 1"},
        {"short fingerprint", "TALORA-FEUILLE 1\nQ A\nE 0123\nN 1"},
        {"fields out of order", "TALORA-FEUILLE 1\nE 0123456789abcdef\nQ A\nN 1"},
        {"a sixth line", head + "N 1\nP Zoé\nX y"},
        {"a control character", head + "N 1\nP Zo\té"},
        {"a CR in the name", head + "N 1\nP Zo\ré"},
        {"a name outside Windows-1252", head + "N 1\nP 日本"},
        {"a name that is not UTF-8", head + "N 1\nP Zo\xe9"},
        {"an empty name", head + "N 1\nP "},
        {"too long", head + "N 1\nP " + std::string(1100, 'a')},
        {"a web address", "https://example.org/"},
        {"nothing", ""},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(scanning::parseCodeText(c.text), std::nullopt) << c.label;
    }
}

// The fingerprint changes with every text and every key, and with nothing
// else (the opaque areas of the records are not the questions).
TEST(SheetCode, FingerprintFollowsQuestionsAndKeys) {
    const auto records = recordsOf(paperQuestions());
    const std::string base = scanning::questionsFingerprint(records);
    auto opaque = records;
    // Byte 300 of the record lies in an area that is neither text nor key, so even flipping all
    // its bits must leave the fingerprint alone.
    opaque[0].bytes[300] ^= 0xFF;
    EXPECT_EQ(scanning::questionsFingerprint(opaque), base);
    auto key = records;
    // Sets the key of the second proposal of the third question, at byte 109 of its entry, and
    // touches no text.
    key[2].bytes[ProposalsOffset + ProposalEntrySize * 1 + 109] = 1;
    EXPECT_NE(scanning::questionsFingerprint(key), base);
    auto text = recordsOf(paperQuestions());
    // A single bit in the text of the sixth question is enough, and using the last one shows that
    // the fingerprint reaches the end.
    text[5].bytes[1] ^= 0x01;
    EXPECT_NE(scanning::questionsFingerprint(text), base);
    // Leaving out the last question changes the fingerprint even though the first five are the
    // same.
    EXPECT_NE(scanning::questionsFingerprint(std::span(records).first(5)), base);
}
