// Whatever bytes a pupil's or a colleague's file holds, the reviewer reads it
// without going out of bounds and stays usable (run under the sanitizers).
#include "answer_sheet_file.h"
#include "marking/marks.h"
#include "marking/tally.h"
#include "questionnaire_file.h"
#include "results.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace talora;
using namespace talora::testing;

namespace {
// Mostly the bytes that matter to the line rules, some of anything.
std::string hostileBytes(std::mt19937& rng, std::size_t length) {
    static const char special[] = {
        0, 10, 13, 26, static_cast<char>(255), '&', '~', '#', ' ', '.', 'e', '-', '1', 'T'};
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += rng() % 3 == 0 ? special[rng() % sizeof special] : static_cast<char>(rng() % 256);
    }
    return out;
}
} // namespace

TEST(Robustness, HostileAnswerQuestionnaireAndScaleFiles) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        ReviewFixture f;
        // A questionnaire of random records, sometimes cut short, sometimes too long.
        const std::size_t records = rng() % 24;
        std::string qcm = hostileBytes(rng, records * 1380);
        if (rng() % 4 == 0 && !qcm.empty()) {
            qcm.resize(qcm.size() - rng() % 1380);
        }
        f.put("T.QCM", qcm);
        // An answer file whose second line names the questionnaire, then chaos.
        std::string rep =
            hostileBytes(rng, rng() % 300) + "\r\nt.qcm\r\n" + hostileBytes(rng, rng() % 900);
        if (rng() % 5 == 0) {
            rep = hostileBytes(rng, rng() % 600);
        }
        f.put("A.REP", rep);
        f.put("T.BAR", hostileBytes(rng, rng() % 400));
        f.select("T.QCM", "A.REP");
        if (!LoadQuestionnaire(*f.state, f.context)) {
            continue;
        }
        ASSERT_LE(f.state->questionnaire.count, MaxQuestions);
        if (!ReadAnswerSheet(*f.state, f.context)) {
            continue;
        }
        const SheetView view = BuildSheetView(*f.state);
        const Tally& t = f.state->tally;
        EXPECT_LE(t.good + t.bad + t.forgotten, 8 * f.state->questionnaire.count);
        EXPECT_EQ(CountSheet(f.state->questionnaire, f.state->sheet).good, t.good);
        const ResultsView results = BuildResultsView(*f.state, f.context);
        EXPECT_GE(results.mark.size(), 5u);
        EXPECT_EQ(results.mark.find('-'), std::string::npos);
        EXPECT_GE(markText(ComputeReportMark(f.state->questionnaire.count, t)).size(), 5u);
        EXPECT_EQ(f.files.opened, f.files.closed);
    }
}
