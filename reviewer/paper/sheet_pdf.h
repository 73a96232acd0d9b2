#pragma once
// The answer sheets and the question paper as PDF documents (Qt's PDF
// writer; the code drawn from libqrencode's modules). Needs a
// QGuiApplication: the texts are drawn with fonts.

#include "sheet_code.h"
#include "sheet_layout.h"

#include <QByteArray>
#include <QPagedPaintDevice>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talora {

// The texts printed on every answer sheet.
namespace text {
inline constexpr std::string_view SheetTitle = "FEUILLE RÉPONSES";
inline constexpr std::string_view SheetInstruction =
    "Cochez d'une croix ; pour annuler une case, noircissez-la entièrement";
} // namespace text

struct SheetPrint {
    scanning::SheetCode code;
    std::string pupilShown; // UTF-8; empty: a line to write the name on
};

// The sheets drawn on a device (a printer) whose pages are set to the
// layout's paper, with no margins: one page a sheet, in order; false, with
// the reason in *error, when a code does not fit a QR code or the device
// cannot be painted.
bool drawAnswerSheets(QPagedPaintDevice& device, const scanning::SheetLayout& layout,
                      const std::vector<SheetPrint>& sheets, std::string* error);
bool drawQuestionPaper(QPagedPaintDevice& device, std::span<const QuestionRecord> records,
                       const std::string& title);

// One page a sheet, in order; nullopt, with the reason in *error, when a
// code does not fit a QR code.
std::optional<QByteArray> answerSheetsPdf(const scanning::SheetLayout& layout,
                                          scanning::Paper paper,
                                          const std::vector<SheetPrint>& sheets,
                                          std::string* error);

// Every question and its non-empty proposals, numbered as on the answer
// sheet.
QByteArray questionPaperPdf(std::span<const QuestionRecord> records, scanning::Paper paper,
                            const std::string& title);

} // namespace talora
