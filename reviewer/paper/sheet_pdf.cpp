/*
 * Draws two documents with one painter per document: the answer sheets, placed from a SheetLayout,
 * and the question paper, whose text flows down the page. The draw functions work on a paged
 * device they are given, while the Pdf functions set up a QPdfWriter over a memory buffer, call
 * the matching draw function and return the bytes. Positions and sizes are kept in points and
 * converted to tenths of a point by device(), with the painter scaled once per document to the
 * real resolution. Fonts and pens are state of that painter, so each step sets what it needs
 * before it draws.
 */
#include "sheet_pdf.h"

#include "ansi_text.h"

#include "ansi.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <qrencode.h>

namespace talora {

namespace {

// Device units of the writer: a tenth of a point.
constexpr int Resolution = 720;
// 720 / 72 = 10 drawing units to the point; a length in points has to be multiplied by this before
// it reaches the painter.
constexpr double PerPoint = Resolution / 72.0;

QRectF device(const scanning::Rect& r) {
    return {r.x * PerPoint, r.y * PerPoint, r.width * PerPoint, r.height * PerPoint};
}

QPointF device(double x, double y) {
    return {x * PerPoint, y * PerPoint};
}

// Everything is drawn in tenths of a point, the painter scaled to the
// device: a font's size is set against that scale.
QFont font(const QPainter& painter, double points, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    // The painter's scale enlarges glyphs too, so the size is reduced by the same ratio first. On
    // a 1200 dpi printer, 15 points becomes 15 * 720 / 1200 = 9, which is 150 pixels there; the
    // scale of 1200 / 720 brings that to 250 pixels, 15 points on paper. At 720 dpi both ratios
    // are 1.
    f.setPointSizeF(points * Resolution / painter.device()->logicalDpiY());
    f.setBold(bold);
    return f;
}

// Text with its top-left corner at the point (in points).
void textAt(QPainter& painter, double x, double y, const QString& text) {
    // drawText takes the baseline, so the font's ascent is added to reach it from the top. The
    // painter's font must be set before the call.
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.drawText(QPointF(x * PerPoint, y * PerPoint + metrics.ascent()), text);
}

// The same, cut with an ellipsis where it would pass width (in points): a
// long name never runs into the code.
void textWithin(QPainter& painter, double x, double y, double width, const QString& text) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    textAt(painter, x, y, metrics.elidedText(text, Qt::ElideRight, width * PerPoint));
}

struct QrDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// Encodes the text as raw bytes at error correction level M; version 0 lets the library pick the
// smallest symbol that holds them. A null result, as when the text is too long, gives false before
// anything is drawn. The unique_ptr frees the symbol on both ways out.
bool drawCode(QPainter& painter, const scanning::Rect& where, const std::string& text) {
    const std::unique_ptr<QRcode, QrDeleter> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
    if (!code) {
        return false;
    }
    // Four modules of quiet zone around the symbol, inside the code's place.
    const int width = code->width;
    // The place is divided by the symbol's width plus 4 modules on either side: a symbol of 25
    // modules makes each one where.width / 33, and its first dark square can start 4 modules in.
    const double module = where.width / (width + 8);
    painter.fillRect(device(where), Qt::white);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // The modules are stored row by row, one byte each; the lowest bit says dark, the
            // others carry the encoder's own marks.
            if ((code->data[y * width + x] & 1) != 0) {
                painter.fillRect(device({where.x + module * (x + 4), where.y + module * (y + 4),
                                         module, module}),
                                 Qt::black);
            }
        }
    }
    return true;
}

// The buffer must be open and must outlive the writer, which keeps a pointer to it. With zero
// margins the origin is the corner of the paper, as the layout's coordinates need, and at this
// resolution the draw functions' scale comes out as 1.
std::unique_ptr<QPdfWriter> writerFor(QBuffer& buffer, scanning::Paper paper,
                                      const QString& title) {
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setPageSize(
        QPageSize(paper == scanning::Paper::A4 ? QPageSize::A4 : QPageSize::Letter));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setResolution(Resolution);
    writer->setTitle(title);
    writer->setCreator(QStringLiteral("TALOVUE"));
    return writer;
}

} // namespace

// error must point to a string, since both failures write to it. A failure at a later sheet leaves
// the earlier ones already drawn on the device.
bool drawAnswerSheets(QPagedPaintDevice& target, const scanning::SheetLayout& layout,
                      const std::vector<SheetPrint>& sheets, std::string* error) {
    QPainter painter;
    if (!painter.begin(&target)) {
        *error = "l'impression n'a pas pu commencer.";
        return false;
    }
    // Turns tenths of a point into device pixels: 1 for the PDF writer at 720 dpi, 600 / 720 for a
    // printer at 600 dpi.
    const double scale = target.logicalDpiX() / static_cast<double>(Resolution);
    painter.scale(scale, scale);
    auto* writer = &target;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        // begin() has already opened the first page, so a new one is asked for from the second
        // sheet on.
        if (s > 0) {
            writer->newPage();
        }
        const auto& sheet = sheets[s];
        // A marker's coordinates are its centre, hence the half side taken off to get the corner.
        for (const auto& m : layout.markers) {
            painter.fillRect(device({m.x - scanning::MarkerSide / 2, m.y - scanning::MarkerSide / 2,
                                     scanning::MarkerSide, scanning::MarkerSide}),
                             Qt::black);
        }
        if (!drawCode(painter, layout.code, scanning::codeText(sheet.code))) {
            *error = "le code de la feuille " + std::to_string(sheet.code.sheet) +
                     " ne tient pas dans un code QR.";
            painter.end();
            return false;
        }
        // The pen outlives a turn of the loop: without this, the box pen of the sheet before would
        // still be set.
        painter.setPen(Qt::black);
        const double left = layout.heading.x;
        double y = layout.heading.y;
        painter.setFont(font(painter, 15, true));
        textAt(painter, left, y, fromUtf8(text::SheetTitle));
        painter.setFont(font(painter, 11));
        // y moves on inside the arguments, so the order of these calls is the layout of the
        // heading: from its top, the questionnaire is at 26, the sheet number at 44 and the name
        // at 66.
        textWithin(painter, left, y += 26, layout.heading.width,
                   QStringLiteral("Questionnaire : ") + fromUtf8(sheet.code.questionnaire));
        textAt(painter, left, y += 18,
               QStringLiteral("Feuille n° ") + QString::number(sheet.code.sheet));
        painter.setFont(font(painter, 12, true));
        if (!sheet.pupilShown.empty()) {
            textWithin(painter, left, y += 22, layout.heading.width,
                       QStringLiteral("Nom : ") + fromUtf8(sheet.pupilShown));
        } else {
            textAt(painter, left, y += 22, QStringLiteral("Nom :"));
            painter.setPen(QPen(Qt::black, 0.6 * PerPoint));
            painter.drawLine(device(left + 40, y + 14), device(left + 320, y + 14));
        }
        painter.setPen(Qt::black);
        painter.setFont(font(painter, 10, true));
        textAt(painter, layout.instruction.x, layout.instruction.y,
               fromUtf8(text::SheetInstruction));
        painter.setFont(font(painter, 10));
        for (const auto& row : layout.rows) {
            textAt(painter, row.label.x, row.label.y + 1,
                   QStringLiteral("Question ") + QString::number(row.question));
        }
        painter.setFont(font(painter, 9));
        // Without a brush drawRect leaves the inside blank, so that a box is printed as an outline
        // to be ticked.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 0.8 * PerPoint));
        for (const auto& box : layout.boxes) {
            painter.drawRect(device(box.rect));
            textAt(painter, box.rect.x - 10, box.rect.y + 2, QString::number(box.number));
        }
    }
    painter.end();
    return true;
}

std::optional<QByteArray> answerSheetsPdf(const scanning::SheetLayout& layout,
                                          scanning::Paper paper,
                                          const std::vector<SheetPrint>& sheets,
                                          std::string* error) {
    // Declared in this order so that the writer goes first, then the buffer, then the bytes it
    // fills, on the failure path too.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto writer = writerFor(buffer, paper, QStringLiteral("Feuilles réponses"));
    if (!drawAnswerSheets(*writer, layout, sheets, error)) {
        return std::nullopt;
    }
    // The writer is closed while its buffer still exists, so that whatever it writes at the end is
    // in the bytes before they are returned.
    writer.reset();
    return bytes;
}

bool drawQuestionPaper(QPagedPaintDevice& target, std::span<const QuestionRecord> records,
                       const std::string& title) {
    QPainter painter;
    if (!painter.begin(&target)) {
        return false;
    }
    const double scale = target.logicalDpiX() / static_cast<double>(Resolution);
    painter.scale(scale, scale);
    auto* writer = &target;
    const QRectF page = writer->pageLayout().fullRectPoints();
    const double margin = 56;
    const double width = page.width() - 2 * margin;
    const double bottom = page.height() - margin;
    double y = margin;
    // Measures the text, breaks the page if needed, draws it and moves y below it. The measuring
    // and the drawing must share font, width and flags, or the height would not match the lines
    // drawn. The room's height of 1e7 is there so that wrapping is limited by the width alone.
    auto block = [&](const QString& text, const QFont& f, double indent, double after) {
        painter.setFont(f);
        const QRectF room(device(margin + indent, 0), QSizeF((width - indent) * PerPoint, 1e7));
        const QRectF needed =
            painter.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        const double height = needed.height() / PerPoint;
        // A block that would pass the bottom margin starts a new page, unless it is already at the
        // top of one: a block taller than a page would otherwise leave a blank page before it.
        if (y + height > bottom && y > margin) {
            writer->newPage();
            y = margin;
        }
        painter.drawText(QRectF(device(margin + indent, y), room.size()),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        y += height + after;
    };
    block(fromUtf8(title), font(painter, 16, true), 0, 14);
    for (std::size_t q = 0; q < records.size() && q < MaxQuestions; ++q) {
        block(QStringLiteral("Question ") + QString::number(q + 1) + QStringLiteral(" : ") +
                  fromAnsi(records[q].questionText().view()),
              font(painter, 11, true), 0, 6);
        int shown = 0;
        for (int k = 1; k <= ProposalCount; ++k) {
            const auto proposal = records[q].proposalText(k);
            if (proposal.empty()) {
                continue;
            }
            // The number counts the proposals shown, not their places in the record: with the
            // second one empty, places 1, 3 and 4 are printed as 1, 2 and 3.
            block(QString::number(++shown) + QStringLiteral(". ") + fromAnsi(proposal.view()),
                  font(painter, 11), 18, 3);
        }
        y += 10;
    }
    painter.end();
    return true;
}

QByteArray questionPaperPdf(std::span<const QuestionRecord> records, scanning::Paper paper,
                            const std::string& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The title serves twice, as the PDF's own title and as the heading of the first page.
    auto writer = writerFor(buffer, paper, fromUtf8(title));
    drawQuestionPaper(*writer, records, title);
    writer.reset();
    return bytes;
}

} // namespace talora
