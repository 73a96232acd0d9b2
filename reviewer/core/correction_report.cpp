#include "correction_report.h"

#include "ansi.h"
#include "marking/grading_scale_file.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "numbers.h"

#include <string>

namespace talora {
namespace {

constexpr int LeftMargin = 70;
constexpr int TopOfPage = 100;
constexpr int LineAdvance = 50;
// Height kept free at the bottom of a page. It also takes up the gaps and separators, which move
// down without a page check.
constexpr int BottomReserve = 300;

// One report being drawn. Every drawing call's failure ends the report.
class Report {
public:
    Report(Printer& printer) : printer_(printer) {}

    // Draws one text line at the margin and moves down; starts a new page
    // when the line position reaches the bottom reserve.
    bool Imprime_Ligne(const ShortString& text) {
        // The position moves only after a line that was drawn.
        if (!printer_.textOut(LeftMargin, y_, text.view())) {
            return false;
        }
        y_ += LineAdvance;
        if (y_ >= printer_.pageHeight() - BottomReserve) {
            if (!printer_.newPage()) {
                return false;
            }
            y_ = TopOfPage;
        }
        return true;
    }
    // Makes no page check: y_ may pass the limit here, and the next printed line then still goes
    // on this page before the break.
    void advance(int dots) { y_ += dots; }
    // A separator across the page at the current position.
    bool separator() {
        return printer_.moveTo(LeftMargin, y_) &&
               printer_.lineTo(printer_.pageWidth() - LeftMargin, y_);
    }
    void top() { y_ = TopOfPage; }

private:
    Printer& printer_;
    int y_ = TopOfPage;
};

// The label is UTF-8 from the source and is converted; ansiText is appended byte for byte and must
// be in the printer's Windows-1252 already.
ShortString line(std::string_view utf8Label, std::string_view ansiText = {}) {
    return ShortString(ansi(utf8Label)) + ansiText;
}

// The frame is drawn first, from 85 to 420, and the three lines fall inside it at 100, 200 and
// 300. The last gap brings the position to 450, below the frame, where the smaller font takes
// over.
bool drawHeader(Report& report, Printer& printer, const AnswerSheet& sheet) {
    if (!printer.setFontName("Arial") || !printer.setFontSize(14) ||
        !printer.rectangle(60, 85, printer.pageWidth() - 80, 420)) {
        return false;
    }
    if (!report.Imprime_Ligne(line("Questionnaire : ", sheet.questionnaireName))) {
        return false;
    }
    report.advance(50);
    if (!report.Imprime_Ligne(line("Elève : ", sheet.pupilName))) {
        return false;
    }
    report.advance(50);
    ShortString times = line("Début du Q.C.M. : ", sheet.startText);
    times += ansi("        Fin du Q.C.M. : ");
    times += sheet.endText.view();
    if (!report.Imprime_Ligne(times)) {
        return false;
    }
    report.advance(100);
    return printer.setFontSize(10);
}

bool drawQuestion(Report& report, const QuestionRecord& record, std::uint8_t ticks, Tally& tally,
                  int q) {
    if (!report.Imprime_Ligne(ShortString("- Question ") + integerText(q) + " -") ||
        !report.Imprime_Ligne(record.questionText()) ||
        !report.Imprime_Ligne(line("- Réponse(s) proposée(s) -"))) {
        return false;
    }
    for (int k = 1; k <= ProposalCount; ++k) {
        const auto text = record.proposalText(k);
        // Bit k - 1 of ticks is proposal k: a value of 5, binary 101, means that proposals 1 and 3
        // are ticked.
        const Verdict verdict = verdictOf((ticks >> (k - 1)) & 1, record.isCorrect(k));
        // Counted before anything is printed, and also for a verdict that gets no line.
        countVerdict(tally, verdict);
        const char* label = verdict == Verdict::Good        ? "Bon     : "
                            : verdict == Verdict::Bad       ? "Mauvais : "
                            : verdict == Verdict::Forgotten ? "Oublis : "
                                                            : nullptr;
        // A null label stands for a verdict other than the three above; such a proposal is left
        // out of the report.
        if (label != nullptr && !report.Imprime_Ligne(line(label, text.view()))) {
            return false;
        }
    }
    report.advance(25);
    if (!report.separator()) {
        return false;
    }
    report.advance(25);
    return true;
}

// The teacher's choice: the grading scale's mark after the totals, when the
// questionnaire has a scale.
bool drawScaleMark(Report& report, const ReviewState& state, FileSystem& files) {
    if (!state.reportScaleMark) {
        return true;
    }
    const auto scale = ReadGradingScaleQuietly(state.questionnaire.path.view(), files);
    return !scale || report.Imprime_Ligne(line("Note du barème : ",
                                               markText(ComputeProposedMark(state.tally, *scale))));
}

bool drawTotals(Report& report, const ReviewState& state, FileSystem& files) {
    const Tally& t = state.tally;
    const std::string mark = markText(ComputeReportMark(state.questionnaire.count, t));
    return report.Imprime_Ligne(line("Nombre de bonne(s) réponse(s) : ", integerText(t.good))) &&
           report.Imprime_Ligne(line("Nombre de mauvaise(s) réponse(s) : ", integerText(t.bad))) &&
           report.Imprime_Ligne(line("Nombre d'oubli(s) : ", integerText(t.forgotten))) &&
           report.Imprime_Ligne(
               line("Nombre d'appels à l'aide : ", state.sheet.helpCallsText.view())) &&
           report.Imprime_Ligne(line("Note proposée : ", mark)) &&
           drawScaleMark(report, state, files);
}

bool drawReport(Report& report, Printer& printer, ReviewState& state, FileSystem& files) {
    if (!drawHeader(report, printer, state.sheet)) {
        return false;
    }
    Tally& tally = state.tally;
    tally.good = tally.bad = tally.forgotten = 0;
    tally.helpCalls = helpCallsOf(state.sheet.helpCallsText);
    for (int q = 1; q <= state.questionnaire.count; ++q) {
        if (!drawQuestion(report, state.questionnaire.records[static_cast<std::size_t>(q - 1)],
                          answerByte(state.sheet, q), tally, q)) {
            return false;
        }
    }
    report.advance(10);
    if (!report.separator()) {
        return false;
    }
    report.advance(50);
    return drawTotals(report, state, files);
}

} // namespace

bool Corrige_Imprime(ReviewState& state, const ReviewContext& context, Printer& printer) {
    printer.setTitle(state.sheet.pupilName.view());
    Report report(printer);
    report.top();
    bool done = printer.beginDoc();
    if (done) {
        done = drawReport(report, printer, state, context.files);
        // A begun job is always ended normally: the pages drawn so far print.
        done = printer.endDoc() && done;
    }
    if (!done) {
        // A report cut short counted only the questions it drew, or nothing
        // when its job could not begin: the counts are the whole sheet's
        // again, so that the results shown after it never hold a part of
        // this sheet or another pupil's.
        state.tally = CountSheet(state.questionnaire, state.sheet);
        ShowReportFailure(context, printer.lastError());
    }
    return done;
}

void ShowReportFailure(const ReviewContext& context, const std::string& reason) {
    ShowNoticeBox(context, text::ReportFailed, reason);
}

} // namespace talora
