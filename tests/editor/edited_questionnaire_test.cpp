// The editing commands and the warnings of the editor's model.
#include "edited_questionnaire.h"

#include <gtest/gtest.h>

using namespace talora;
using namespace talora::editor;

namespace {
// Runs the editing commands and the warnings on small questionnaires built in memory. One helper
// fills proposals from the first slot on, the others flatten a questionnaire or a question to
// text, so that one comparison covers order, gaps and flags. The tests are sequences: each
// expected value starts from what the previous command left, so a step added or removed changes
// the ones after it.
EditedQuestion question(const std::string& text, std::initializer_list<EditedProposal> ps) {
    EditedQuestion q;
    q.text = text;
    std::size_t k = 0;
    for (const auto& p : ps) {
        q.proposals[k++] = p;
    }
    return q;
}
std::vector<std::string> texts(const EditedQuestionnaire& q) {
    std::vector<std::string> out;
    for (const auto& x : q.questions) {
        out.push_back(x.text);
    }
    return out;
}
std::string slots(const EditedQuestion& q) {
    // One mark per slot: "." for an empty text, "*" after a correct one. "ba*c....." is b, a
    // correct, c and five empty slots.
    std::string out;
    for (const auto& p : q.proposals) {
        out += p.text.empty() ? "." : p.text;
        out += p.correct ? "*" : "";
    }
    return out;
}
} // namespace

TEST(EditedQuestionnaire, QuestionCommands) {
    EditedQuestionnaire q;
    for (const char* t : {"a", "b", "c"}) {
        ASSERT_TRUE(addQuestion(q, q.questions.size()));
        q.questions.back().text = t;
    }
    EXPECT_TRUE(moveQuestion(q, 0, 1));
    EXPECT_EQ(texts(q), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_FALSE(moveQuestion(q, 0, -1));
    EXPECT_FALSE(moveQuestion(q, 2, 1));
    // Lifts c out and shifts the others down: b a c gives c b a, where a swap of the ends would
    // give c a b.
    EXPECT_TRUE(moveQuestion(q, 2, -2));
    EXPECT_EQ(texts(q), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(duplicateQuestion(q, 1));
    EXPECT_EQ(texts(q), (std::vector<std::string>{"c", "b", "b", "a"}));
    EXPECT_TRUE(deleteQuestion(q, 0));
    // Three questions are left, so index 3 is one past the end.
    EXPECT_FALSE(deleteQuestion(q, 3));
    EXPECT_EQ(texts(q), (std::vector<std::string>{"b", "b", "a"}));
    // Twenty questions at most: the reviewer reads no more.
    while (q.questions.size() < MaxQuestions) {
        ASSERT_TRUE(addQuestion(q, 0));
    }
    EXPECT_FALSE(addQuestion(q, 0));
    EXPECT_FALSE(duplicateQuestion(q, 0));
    EXPECT_EQ(q.questions.size(), MaxQuestions);
}

TEST(EditedQuestionnaire, ProposalCommands) {
    auto q = question("q", {{"a", true}, {"b"}, {"c"}});
    EXPECT_TRUE(moveProposal(q, 0, 1));
    EXPECT_EQ(slots(q), "ba*c.....");
    // Inserting pushes a and c down one slot; the empty last slot makes room.
    EXPECT_TRUE(addProposal(q, 1));
    EXPECT_EQ(slots(q), "b.a*c....");
    EXPECT_TRUE(duplicateProposal(q, 2));
    EXPECT_EQ(slots(q), "b.a*a*c...");
    EXPECT_TRUE(deleteProposal(q, 1));
    EXPECT_EQ(slots(q), "ba*a*c....");
    // Four blanks at the front push b, a, a and c into slots 4 to 7. Empty slots further up do not
    // count as room afterwards.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(addProposal(q, 0));
    }
    q.proposals[7].text = "z"; // the last slot is filled: nothing more fits
    EXPECT_FALSE(addProposal(q, 0));
    EXPECT_FALSE(duplicateProposal(q, 0));
    EXPECT_FALSE(moveProposal(q, 7, 1));
}

TEST(EditedQuestionnaire, WarningsNotRefusals) {
    EXPECT_TRUE(questionWarnings(question("q", {{"a", true}, {"b"}})).empty());
    const auto none = questionWarnings(question("q", {{"a"}, {"b"}}));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0], "Aucune proposition correcte.");
    const auto hole = questionWarnings(question("q", {{"a", true}, {""}, {"c"}}));
    ASSERT_EQ(hole.size(), 1u);
    EXPECT_EQ(hole[0], "La proposition 2 est vide entre des propositions remplies.");
    // An empty slot marked correct is counted by the reviewer: say so.
    auto emptyKey = question("q", {{"a", true}});
    emptyKey.proposals[5].correct = true;
    // One warning only: the empty slots before it are no hole, as no filled slot follows them.
    EXPECT_EQ(questionWarnings(emptyKey).size(), 1u);
}
