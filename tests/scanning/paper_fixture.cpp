/*
 * Turns one fixed set of questions into the forms the paper tests need: question records, from
 * which a caller computes a sheet layout, and a grey page image of the sheet for that layout. The
 * image goes through a real PDF written to a temporary folder and read back by ScanFile, so
 * printing and scanning code are both exercised.
 */
#include "paper_fixture.h"

#include "scan_pages.h"
#include "sheet_pdf.h"

#include <cstring>
#include <stdexcept>

namespace talora::testing {

std::vector<samples::Question> paperQuestions() {
    using samples::Proposal;
    return {
        {"Capitale de la France ?", {{"Lyon"}, {"Paris", true}, {"Marseille"}, {"Lille"}}},
        {"Combien font 2 + 2 ?", {{"3"}, {"4", true}, {"5"}}},
        {"Couleurs primaires ?",
         {{"rouge", true},
          {"vert"},
          {"bleu", true},
          {"jaune", true},
          {"noir"},
          {"blanc"},
          {"gris"},
          {"rose"}}},
        {"La Terre tourne ?", {{"oui", true}, {"non"}}},
        {"Fleuves de France ?",
         {{"la Loire", true}, {""}, {"le Rhin", true}, {""}, {""}, {"le Nil"}}},
        {"Nombres pairs ?", {{"2", true}, {"3"}, {"4", true}, {"5"}, {"6", true}}},
    };
}

std::vector<QuestionRecord> recordsOf(const std::vector<samples::Question>& questions) {
    std::vector<QuestionRecord> records;
    for (const auto& q : questions) {
        const auto bytes = samples::questionRecord(q);
        QuestionRecord r;
        // Copies a full record's length, so questionRecord must give at least that many bytes.
        std::memcpy(r.bytes.data(), bytes.data(), r.bytes.size());
        records.push_back(r);
    }
    return records;
}

cv::Mat renderedSheet(const scanning::SheetLayout& layout, const scanning::SheetCode& code,
                      double dpi, scanning::Paper paper) {
    std::string error;
    const auto pdf = answerSheetsPdf(layout, paper, {{code, {}}}, &error);
    if (!pdf) {
        throw std::runtime_error(error);
    }
    const TempFolder folder;
    const auto path = folder.write(
        "sheet.pdf", std::string_view(pdf->constData(), static_cast<std::size_t>(pdf->size())));
    auto opened = scanning::ScanFile::open(path, dpi);
    // std::get throws if opening failed. The scan is closed before the folder goes, as locals are
    // destroyed in reverse order.
    const auto& file = std::get<std::unique_ptr<scanning::ScanFile>>(opened);
    return file->page(0).gray;
}

} // namespace talora::testing
