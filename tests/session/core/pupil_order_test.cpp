#include "pupil_order.h"

#include "sample_class.h"
#include "temp_folder.h"
#include "test_session.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace talora;
using namespace talora::taker;
using talora::testing::TempFolder;

namespace {

class Sequence final : public RandomSource {
public:
    std::uint64_t value = 0;
    std::uint64_t next() override { return value += 0x9E3779B97F4A7C15ull; }
};

std::vector<QuestionRecord> records(const std::vector<samples::Question>& questions) {
    std::vector<QuestionRecord> all;
    for (const auto& q : questions) {
        QuestionRecord r;
        const auto bytes = samples::questionRecord(q);
        std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
        all.push_back(r);
    }
    return all;
}

const std::string Header = "TALOXE-JOURNAL 1\nquestionnaire 2f612e51434d\ncontent "
                           "0000000000000001\nquestions 3\npupil 416c696365\n"
                           "start 05/01/2027 09:00:07\n";

} // namespace

TEST(PupilOrder, ShuffledOrdersHoldEveryQuestionAndShownProposalOnce) {
    const auto rs =
        records({{"A ?", {{"a1"}, {""}, {"a3"}, {"a4"}}},
                 {"B ?", {{"b1"}, {"b2"}}},
                 {"C ?", {}},
                 {"D ?", {{"d1"}, {"d2"}, {"d3"}, {"d4"}, {"d5"}, {"d6"}, {"d7"}, {"d8"}}}});
    Sequence random;
    bool moved = false;
    for (int draw = 0; draw < 20; ++draw) {
        const PupilOrder order = shuffledOrder(rs, random);
        auto questions = order.questions;
        std::sort(questions.begin(), questions.end());
        EXPECT_EQ(questions, (std::vector<std::size_t>{0, 1, 2, 3}));
        ASSERT_EQ(order.proposals.size(), 4u);
        for (std::size_t q = 0; q < 4; ++q) {
            auto slots = order.proposals[q];
            std::sort(slots.begin(), slots.end());
            EXPECT_EQ(slots, shownProposals(rs[q]));
        }
        moved = moved || order.questions != std::vector<std::size_t>{0, 1, 2, 3};
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(fileOrder(rs).proposals[0], (std::vector<int>{1, 3, 4}));
}

TEST(PupilOrder, TheJournalKeepsTheOrderAndIgnoresOrdersThatDoNotFit) {
    const auto rs =
        records({{"A ?", {{"a1"}, {""}, {"a3"}}}, {"B ?", {{"b1"}, {"b2"}}}, {"C ?", {}}});
    struct Case {
        const char* lines;
        std::vector<std::size_t> questions;
        std::vector<int> firstProposals;
    } cases[] = {
        {"order 3 1 2\nproposals 1 3 1\n", {2, 0, 1}, {3, 1}},
        {"", {0, 1, 2}, {1, 3}},
        {"order 3 1\n", {0, 1, 2}, {1, 3}},       // not every question
        {"order 3 1 1\n", {0, 1, 2}, {1, 3}},     // twice the same
        {"order 3 1 4\n", {0, 1, 2}, {1, 3}},     // no question 4
        {"proposals 1 2 1\n", {0, 1, 2}, {1, 3}}, // slot 2 is empty
        {"proposals 1 3\n", {0, 1, 2}, {1, 3}},   // a slot missing
        {"proposals 1 3 3\n", {0, 1, 2}, {1, 3}}, // twice the same
        {"proposals 1 9 1\n", {0, 1, 2}, {1, 3}},
        {"proposals 1 3 1\norder 2 3 1", {0, 1, 2}, {3, 1}}, // the last line cut
    };
    for (const auto& c : cases) {
        const auto pass = parseJournal(Header + c.lines);
        ASSERT_TRUE(pass) << c.lines;
        const PupilOrder order = orderOf(*pass, rs);
        EXPECT_EQ(order.questions, c.questions) << c.lines;
        EXPECT_EQ(order.proposals[0], c.firstProposals) << c.lines;
        EXPECT_EQ(order.proposals[1], (std::vector<int>{1, 2})) << c.lines;
    }
}

TEST(PupilOrder, ADesktopPassKeepsItsOrderInItsJournal) {
    TempFolder folder;
    const std::string qcm = folder.write(
        "Q.QCM",
        samples::questionnaireFile({{"A ?", {{"a1"}, {"a2"}}}, {"B ?", {{"b1"}, {"b2"}}}}));
    FixedClock clock{SheetTime{2027, 1, 5, 9, 0, 7}};
    HostAnswerOutput output;
    const std::string journals = folder.prefix() + "state";
    auto session = [&] {
        return TestSession(std::get<TestFile>(openTest(qcm)), TakerPorts{clock, output, journals});
    };
    auto s = session();
    s.start("Alice");
    const PupilOrder order{{1, 0}, {{2, 1}, {1, 2}}};
    s.keepOrder(order);
    s.setTicks(1, 0x02);
    auto again = session();
    const auto open = again.unfinishedPass("alice");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->questionOrder, order.questions);
    EXPECT_EQ(open->proposalOrders, order.proposals);
    EXPECT_EQ(open->answers, (std::vector<std::uint8_t>{0, 2}));
}
