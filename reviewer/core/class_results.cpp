/*
 * Collects the answer sheets of a questionnaire's folder into one table of pupils, tallies and
 * marks, then works out class figures and an analysis of each question from it.
 * CollectClassResults must come first, as the rest reads its results and the same questionnaire.
 * Each file is either read into a pupil or listed as left out with a reason, so one bad file
 * doesn't stop the class. Whether a grading scale was opened is kept in the results, and the
 * question marks later choose their rule by it. Texts are held compactly, one block for each
 * sheet.
 */
#include "class_results.h"

#include "ansi.h"
#include "answer_sheet_file.h"
#include "class_list.h"
#include "correction_runs.h"
#include "marking/answer_file_search.h"
#include "marking/grading_scale_file.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "numbers.h"
#include "paths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace talora {

namespace {

// The tally of CountSheet, from each question's correct proposals taken
// once for the class rather than at every sheet.
Tally countAnswers(const std::vector<std::uint8_t>& correct, const AnswerSheet& sheet) {
    Tally tally;
    tally.helpCalls = helpCallsOf(sheet.helpCallsText);
    const std::string_view answers = sheet.answers.view();
    // With correct 0x05 and ticks 0x06, the shared bit 0x04 is one good, 0x02 one bad and 0x01 one
    // forgotten. A question past the end of the answers counts as 0 ticks, so all its correct
    // proposals are forgotten.
    for (std::size_t i = 0; i < correct.size(); ++i) {
        // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended where char is
        // signed.
        const unsigned ticks = i < answers.size() ? static_cast<std::uint8_t>(answers[i]) : 0u;
        const unsigned mask = correct[i];
        tally.good = static_cast<std::int16_t>(tally.good + std::popcount(ticks & mask));
        tally.bad = static_cast<std::int16_t>(tally.bad + std::popcount(ticks & ~mask & 0xFFu));
        tally.forgotten =
            static_cast<std::int16_t>(tally.forgotten + std::popcount(~ticks & mask & 0xFFu));
    }
    return tally;
}

// Packs the four counts side by side, 16 bits each: good 2 and forgotten 1, the others 0, give
// 0x10002. Going through uint16_t keeps a negative count's sign bits out of its neighbours.
std::uint64_t tallyKey(const Tally& t) {
    const auto bits = [](std::int16_t v) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v));
    };
    return bits(t.good) | bits(t.forgotten) << 16 | bits(t.bad) << 32 | bits(t.helpCalls) << 48;
}

} // namespace

PupilSheet::PupilSheet(std::string_view answerFile, std::string_view pupilName,
                       std::string_view startText, std::string_view endText,
                       std::string_view helpCallsText, std::string_view answers) {
    const std::array<std::string_view, Fields> texts{answerFile, pupilName,     startText,
                                                     endText,    helpCallsText, answers};
    // The sizes are summed first so that a single allocation holds everything: a header with one
    // end offset per field, then the texts back to back without separators.
    std::size_t bytes = 0;
    for (const auto text : texts) {
        bytes += text.size();
    }
    constexpr std::size_t header = Fields * sizeof(std::uint32_t);
    // The bytes start uninitialised; the loop below writes all the marks and all the text.
    block_ = std::make_unique_for_overwrite<char[]>(header + bytes);
    std::size_t end = 0;
    char* at = block_.get() + header;
    for (std::size_t n = 0; n < Fields; ++n) {
        std::copy(texts[n].begin(), texts[n].end(), at);
        at += texts[n].size();
        end += texts[n].size();
        // Marks are ends counted from the first text byte: lengths 5, 0 and 3 give 5, 5 and 8.
        // Being 32 bits wide, they limit the texts of one sheet to 4 GiB together.
        const auto mark = static_cast<std::uint32_t>(end);
        std::memcpy(block_.get() + n * sizeof mark, &mark, sizeof mark);
    }
}

// Rebuilds a block from the other's views. Copying a sheet without a block gives one whose marks
// are all 0, which reads the same.
PupilSheet::PupilSheet(const PupilSheet& other)
    : PupilSheet(other.answerFile(), other.pupilName(), other.startText(), other.endText(),
                 other.helpCallsText(), other.answers()) {}

// The inner assignment takes a temporary and so uses the move form instead of calling itself
// again. The copy is complete before the old block goes, so a failed allocation leaves the target
// unchanged.
PupilSheet& PupilSheet::operator=(const PupilSheet& other) {
    if (this != &other) {
        *this = PupilSheet(other);
    }
    return *this;
}

// The order of n is that of the constructor's array, and n must be below Fields. The view points
// into the block and ends with it; without a block it is empty.
std::string_view PupilSheet::field(std::size_t n) const {
    if (!block_) {
        return {};
    }
    const auto endOf = [&](std::size_t k) {
        std::uint32_t mark = 0;
        std::memcpy(&mark, block_.get() + k * sizeof mark, sizeof mark);
        return static_cast<std::size_t>(mark);
    };
    // A field starts where the one before it ends: with marks 5, 5 and 8, field 1 is empty and
    // field 2 covers bytes 5 to 7.
    const std::size_t begin = n == 0 ? 0 : endOf(n - 1);
    return {block_.get() + Fields * sizeof(std::uint32_t) + begin, endOf(n) - begin};
}

std::optional<ClassResults> CollectClassResults(ReviewState& state, const ReviewContext& context,
                                                const std::string& questionnairePath) {
    if (!loadChosenQuestionnaire(state, context, questionnairePath)) {
        // As the view command says it: the loader is silent on an empty file.
        ShowErrorBox(context, text::LoadFailed);
        return std::nullopt;
    }
    const Questionnaire& q = state.questionnaire;
    const ScaleReading reading = ReadGradingScaleFile(gradingScaleFileOf(q.path.view()), context);
    const GradingScale& scale = reading.scale;
    const std::string folder(folderPart(q.path.view()));
    ClassResults results;
    // The scale is stored only when its file was opened. The proposed marks below use
    // reading.scale either way; the stored one tells the item analysis which rule applies.
    if (reading.opened) {
        results.scale = scale;
    }
    // The same pass over the folder also fills results.classListName, which classListBeside uses
    // later.
    auto names = sortedAnswerFiles(folder, ClassListName, results.classListName);
    results.pupils.reserve(names.size());
    // Each file is read into the one full sheet; the table keeps only the
    // texts it shows, each sized to its text.
    AnswerSheet sheet;
    std::vector<std::uint8_t> correct;
    // Taken before the files are read, since every sheet is compared with the same masks.
    for (int i = 0; i < q.count; ++i) {
        correct.push_back(q.records[static_cast<std::size_t>(i)].correctTicks());
    }
    // The marks depend on the tally alone: each is worked out once per
    // distinct tally.
    std::unordered_map<std::uint64_t, std::pair<Real48, Real48>> marks;
    for (const auto& name : names) {
        sheet = AnswerSheet();
        switch (
            readSheetFile(context.files, answerFileInFolder(folder, name), q.path.view(), sheet)) {
        case SheetRead::Read: {
            PupilResult& pupil = results.pupils.emplace_back();
            pupil.sheet =
                PupilSheet(name, sheet.pupilName.view(), sheet.startText.view(),
                           sheet.endText.view(), sheet.helpCallsText.view(), sheet.answers.view());
            pupil.tally = countAnswers(correct, sheet);
            // try_emplace leaves an existing entry alone and reports whether it made a new one, so
            // equal tallies share the marks of the first. The report mark also depends on q.count,
            // which is the same for the whole class.
            auto [known, fresh] = marks.try_emplace(tallyKey(pupil.tally));
            if (fresh) {
                known->second = {ComputeProposedMark(pupil.tally, scale),
                                 ComputeReportMark(q.count, pupil.tally)};
            }
            pupil.proposedMark = known->second.first;
            pupil.reportMark = known->second.second;
            // Kept apart from the tally, which counts the missing answers as unticked and so can't
            // show that the line was short.
            pupil.incompleteFrom = firstQuestionWithoutByte(sheet, q.count);
            break;
        }
        case SheetRead::OtherQuestionnaire:
            // A sheet cut before its line 2 names no questionnaire at all. The
            // name in quotes: a blank around it is what makes it another one.
            results.leftOut.push_back(
                {name,
                 sheet.questionnaireName.empty()
                     ? std::string("ne nomme aucun questionnaire (ligne 2 vide ou absente)")
                     : "appartient à « " + ansiToUtf8(sheet.questionnaireName.view()) + " »"});
            break;
        case SheetRead::Unreadable:
            results.leftOut.push_back({name, "ne peut pas être ouvert"});
            break;
        case SheetRead::TooLarge:
            results.leftOut.push_back(
                {name, "est trop grand pour un fichier de réponses (ses six lignes dépassent " +
                           integerText(MaxAnswerFileBytes) + " octets)"});
            break;
        }
    }
    names = std::vector<std::string>(); // the pupils hold their names now
    std::unordered_map<std::string, int> sheetsByName;
    sheetsByName.reserve(results.pupils.size());
    for (const auto& pupil : results.pupils) {
        ++sheetsByName[foldPupilName(pupil.sheet.pupilName())];
    }
    // A second pass is needed because a name's number of sheets is known once all pupils have been
    // counted.
    for (auto& pupil : results.pupils) {
        pupil.sheetsForName = sheetsByName[foldPupilName(pupil.sheet.pupilName())];
    }
    return results;
}

std::string sheetsForNameText(int sheets) {
    return integerText(sheets) + " feuilles pour ce nom";
}

std::string pupilRemarks(const PupilResult& pupil) {
    std::string remarks;
    if (pupil.sheetsForName > 1) {
        remarks = sheetsForNameText(pupil.sheetsForName);
    }
    if (pupil.incompleteFrom != 0) {
        // The separator is added only after an earlier remark, so a single remark stands without
        // one.
        remarks += (remarks.empty() ? "" : "; ") + incompleteAnswersText(pupil.incompleteFrom);
    }
    return remarks;
}

std::string incompleteAnswersText(int question) {
    return "réponses incomplètes à partir de la question " + integerText(question);
}

int firstQuestionWithoutByte(const AnswerSheet& sheet, int questionCount) {
    const auto held = static_cast<int>(sheet.answers.size());
    // One byte is held per question: 12 bytes for 20 questions give 13, the first one missing. 0
    // means nothing is missing; bytes beyond the count are ignored.
    return held < questionCount ? held + 1 : 0;
}

// Takes the marks by value because it sorts them. For 6, 12, 14 and 18 the mean is 12.5 and the
// median 13, halfway between the two middle marks. Without marks it returns early, with count 0,
// before front() and the division.
MarkFigures markFigures(std::vector<long double> marks) {
    MarkFigures f;
    f.count = static_cast<int>(marks.size());
    if (marks.empty()) {
        return f;
    }
    std::sort(marks.begin(), marks.end());
    f.lowest = marks.front();
    f.highest = marks.back();
    f.mean = std::accumulate(marks.begin(), marks.end(), 0.0L) / static_cast<long double>(f.count);
    const std::size_t mid = marks.size() / 2;
    f.median = marks.size() % 2 == 1 ? marks[mid] : (marks[mid - 1] + marks[mid]) / 2;
    return f;
}

// The two kinds of mark are sorted separately, so the lowest proposed and lowest report mark may
// belong to different pupils.
ClassMarkFigures classMarkFigures(const ClassResults& results) {
    std::vector<long double> proposed, report;
    proposed.reserve(results.pupils.size());
    report.reserve(results.pupils.size());
    for (const auto& pupil : results.pupils) {
        proposed.push_back(pupil.proposedMark.toExtended());
        report.push_back(pupil.reportMark.toExtended());
    }
    return {markFigures(std::move(proposed)), markFigures(std::move(report))};
}

namespace {

double share(int part, int whole) {
    // An empty class or group gives 0 instead of a division by zero.
    return whole == 0 ? 0.0 : static_cast<double>(part) / whole;
}

} // namespace

ItemAnalysis AnalyseItems(const Questionnaire& questionnaire, const ClassResults& results) {
    ItemAnalysis analysis;
    const auto& pupils = results.pupils;
    const int n = static_cast<int>(pupils.size());
    analysis.sheets = n;
    analysis.indicative = n < 10;

    // Pupils ranked by proposed mark (the chooser's order among equals).
    std::vector<std::size_t> ranked(pupils.size());
    // Indices are sorted, not pupils, so the table keeps its order and right[] can be looked up by
    // rank.
    std::iota(ranked.begin(), ranked.end(), 0);
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
        return pupils[a].proposedMark.toExtended() < pupils[b].proposedMark.toExtended();
    });
    // The compared groups are 27 % of the class each, rounded, and at least one pupil: 10 sheets
    // give 3. With one sheet both groups hold the same pupil and every gap is 0.
    const int group = n == 0 ? 0 : std::max(1, static_cast<int>(std::lround(0.27 * n)));

    for (int q = 1; q <= questionnaire.count; ++q) {
        const QuestionRecord& record = questionnaire.records[static_cast<std::size_t>(q - 1)];
        const std::uint8_t mask = record.correctTicks();
        QuestionFigures figures;
        figures.question = q;
        std::array<int, ProposalCount> ticked{};
        int fullyRight = 0;
        std::vector<bool> right(pupils.size());
        for (std::size_t p = 0; p < pupils.size(); ++p) {
            const std::uint8_t a = answerByte(pupils[p].sheet.answers(), q);
            // Fully right means the exact set of correct proposals; one tick too many or too few
            // fails. The flag is kept per pupil for the group comparison below.
            right[p] = a == mask;
            fullyRight += right[p];
            for (int k = 0; k < ProposalCount; ++k) {
                ticked[static_cast<std::size_t>(k)] += (a >> k) & 1;
            }
        }
        figures.fullyRightShare = share(fullyRight, n);
        int mostTickedCorrect = 0;
        int mostTickedWrong = 0;
        for (int k = 0; k < ProposalCount; ++k) {
            auto& p = figures.proposals[static_cast<std::size_t>(k)];
            p.correct = record.isCorrect(k + 1);
            p.tickedShare = share(ticked[static_cast<std::size_t>(k)], n);
            // The reference picks which of the two maxima this proposal may raise.
            int& most = p.correct ? mostTickedCorrect : mostTickedWrong;
            most = std::max(most, ticked[static_cast<std::size_t>(k)]);
        }
        // Strictly more: a wrong proposal ticked 7 times against 5 for the most ticked correct one
        // is misleading, while a tie is not.
        figures.misleading = mostTickedWrong > mostTickedCorrect;
        int upper = 0;
        int lower = 0;
        // Low marks are taken from the front and high ones from the back. If 3 of 3 in the upper
        // group and 1 of 3 in the lower are right, the gap is about 0.67; a negative gap means the
        // weaker pupils did better.
        for (int i = 0; i < group; ++i) {
            lower += right[ranked[static_cast<std::size_t>(i)]];
            upper += right[ranked[static_cast<std::size_t>(n - 1 - i)]];
        }
        figures.upperLowerGap = share(upper, group) - share(lower, group);
        analysis.questions.push_back(figures);
    }

    // These statistics rest on marks per question, not on the fully right flags above. Both go
    // through the questions in the same order, which lets index j join them.
    const QuestionMarks marks = questionMarks(questionnaire, results);
    ItemStatistics statistics = computeItemStatistics(marks);
    for (std::size_t j = 0; j < analysis.questions.size(); ++j) {
        analysis.questions[j].item = statistics.questions[j];
    }
    analysis.test = statistics.test;
    analysis.byScale = results.scale.has_value();
    for (const double m : marks.maxima) {
        analysis.maximum += m;
    }
    return analysis;
}

// The marks lie in one flat vector, sheet after sheet: the mark of pupil p (from 0) for question q
// (from 1) is at p * count + q - 1. Readers of QuestionMarks depend on this order.
QuestionMarks questionMarks(const Questionnaire& questionnaire, const ClassResults& results) {
    const int count = questionnaire.count;
    QuestionMarks marks;
    marks.sheets = static_cast<int>(results.pupils.size());
    std::vector<std::uint8_t> correct;
    for (int q = 0; q < count; ++q) {
        correct.push_back(questionnaire.records[static_cast<std::size_t>(q)].correctTicks());
    }
    // mark(good, forgotten, bad) of one question, and its maximum.
    double coefGood = 0, coefForgotten = 0, coefBad = 0, w = 0;
    if (results.scale) {
        coefGood = static_cast<double>(results.scale->coefGood.toExtended());
        coefForgotten = static_cast<double>(results.scale->coefForgotten.toExtended());
        coefBad = static_cast<double>(results.scale->coefBad.toExtended());
    } else if (count > 0) {
        // Without a scale, 20 points are split evenly, rounded to a Real48. The branch condition
        // keeps a questionnaire without questions from dividing by 0.
        w = static_cast<double>(Real48::nearest(20.0L / count).toExtended());
    }
    const auto mark = [&](int good, int forgotten, int bad) {
        if (results.scale) {
            return good * coefGood + forgotten * coefForgotten + bad * coefBad;
        }
        // Each bad tick costs the whole weight and each forgotten one half of it. With w = 1, one
        // forgotten gives 0.5, one bad gives 0, and two bad give -1, as nothing stops the mark at
        // 0.
        return (w - w * bad) - 0.5 * w * forgotten;
    };
    for (const std::uint8_t mask : correct) {
        // With a scale the maximum grows with the number of correct proposals: two at 1.5 make 3.
        // Without one, each question is worth w.
        marks.maxima.push_back(results.scale ? std::popcount(mask) * coefGood : w);
    }
    marks.marks.reserve(results.pupils.size() * correct.size());
    for (const auto& pupil : results.pupils) {
        for (int q = 1; q <= count; ++q) {
            // Held as unsigned so that ~ turns on the bits above the byte too; the 0xFF masks
            // below remove them before counting.
            const unsigned ticks = answerByte(pupil.sheet.answers(), q);
            const unsigned mask = correct[static_cast<std::size_t>(q - 1)];
            marks.marks.push_back(mark(std::popcount(ticks & mask),
                                       std::popcount(~ticks & mask & 0xFFu),
                                       std::popcount(ticks & ~mask & 0xFFu)));
        }
    }
    return marks;
}

// byScale comes from the same results.scale that questionMarks tested, so the wording matches the
// rule behind the figures.
std::string itemMarksBasisText(const ItemAnalysis& analysis) {
    return std::string(analysis.byScale
                           ? "notes des questions selon le barème du questionnaire"
                           : "sans barème, notes des questions selon la règle du rapport imprimé") +
           ", total sur " + figureNumberText(analysis.maximum) + ", sans les appels à l'aide";
}

} // namespace talora
