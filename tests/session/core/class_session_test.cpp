/*
 * Takes ClassSession through pupils' passes, from joining to the answer file on disk, and checks
 * what the pupil, the observer and the files show. SessionFixture holds the temporary folder,
 * clock, output and random source; each open() builds a new session over the same files, which is
 * how tests play a restart. A test joins through joined(), turns the token into a pass number with
 * passOf(), then asks and answers with that number. answer() gives a result that tests false when
 * the answer is accepted and holds a refusal otherwise. Times are passed in or set by hand, so no
 * test waits for a timeout.
 */
#include "class_session.h"

#include "answer_file.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talora;
using namespace talora::session;
using talora::testing::namesIn;
using talora::testing::readText;
using talora::testing::TempFolder;
using Kind = Refusal::Kind;
using namespace std::chrono_literals;

namespace {

// Numbers that a test can replay.
class CountingRandom final : public taker::RandomSource {
public:
    explicit CountingRandom(std::uint64_t seed = 1) : state_(seed) {}
    // The state moves on by a fixed step and the result is mixed from it, so a given seed replays
    // the same numbers on every run.
    std::uint64_t next() override { // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

// Stores each status by value beside its event, so a test can look at the pupil as he stood when
// the event was sent.
struct Recorder final : SessionObserver {
    std::vector<std::pair<SessionEvent, PupilStatus>> events;
    void pupilChanged(SessionEvent event, const PupilStatus& pupil) override {
        events.emplace_back(event, pupil);
    }
};

// The host's files, or a full disk when told to.
class SwitchOutput final : public taker::AnswerOutput {
public:
    bool diskFull = false;
    std::variant<std::string, taker::WriteFailure>
    writeNew(const std::string& folder, std::string_view base, std::string_view bytes) override {
        // The failure is returned before the host is asked, so no file appears. Otherwise the real
        // host output writes, and tests read true files from the disk.
        if (diskFull) {
            return taker::WriteFailure{ENOSPC};
        }
        return host_.writeNew(folder, base, bytes);
    }

private:
    taker::HostAnswerOutput host_;
};

// An arbitrary start: tests give the session times as T0 plus an offset. The dates in answer files
// come from FixedClock, so the two advance separately.
const ClassSession::Time T0{};

// folder comes first because classFolder and journals are initialised from it, in declaration
// order. The journals lie beside the class folder, so listing the latter shows just the
// questionnaire and the answer files. The fixture must outlive its sessions, which go on using its
// clock and output: tests change both after open().
struct SessionFixture {
    TempFolder folder;
    std::string classFolder = folder.prefix() + "CLASSE";
    std::string qcm;
    std::string journals = folder.prefix() + "state";
    taker::FixedClock clock{SheetTime{2027, 1, 5, 9, 0, 7}};
    SwitchOutput output;
    CountingRandom random;

    explicit SessionFixture(std::vector<samples::Question> questions = threeQuestions()) {
        qcm = folder.write("CLASSE/GÉO.QCM", samples::questionnaireFile(questions));
    }
    static std::vector<samples::Question> threeQuestions() {
        auto all = samples::geographyQuestions();
        all.resize(3);
        return all;
    }
    // Reads the questionnaire again on each call, and the join code is 123456 each time. If the
    // questionnaire does not open, the expectation is noted and std::get then throws, which ends
    // the test.
    std::unique_ptr<ClassSession> open(SessionRules rules = {}) {
        auto test = taker::openTest(qcm);
        EXPECT_TRUE(std::holds_alternative<taker::TestFile>(test));
        return std::make_unique<ClassSession>(std::get<taker::TestFile>(std::move(test)),
                                              SessionPorts{clock, output, journals, random}, rules,
                                              "123456");
    }
};

// Turns a refusal into a test failure with its message, then returns an empty Joined so that the
// test can go on.
Joined joined(std::variant<Joined, Refusal> result) {
    if (auto* refused = std::get_if<Refusal>(&result)) {
        ADD_FAILURE() << "refused: " << refused->message;
        return {};
    }
    return std::get<Joined>(std::move(result));
}

// An unknown token fails the test but yields 0, so later calls would act on pass 0: the first
// failure is the one to read.
std::size_t passOf(const ClassSession& s, const Joined& j) {
    const auto pass = s.passOf(j.token);
    EXPECT_TRUE(pass);
    return pass.value_or(0);
}

} // namespace

TEST(ClassSession, AWholePassWritesTheAnswerFileAsTaloxeDoes) {
    SessionFixture f;
    auto s = f.open();
    Recorder seen;
    s->setObserver(&seen);
    const Joined j = joined(s->join("123456", "  MARTIN Élodie ", "10.0.0.5", T0));
    EXPECT_EQ(j.questions, 3u);
    EXPECT_FALSE(j.resumed);
    const std::size_t p = passOf(*s, j);
    const auto view = std::get<QuestionView>(s->question(p, 2));
    EXPECT_EQ(view.text, "Quels fleuves traversent la France ?");
    EXPECT_EQ(view.proposals,
              (std::vector<std::string>{"la Loire", "le Rhône", "le Danube", "la Seine"}));
    EXPECT_TRUE(view.ticked.empty());
    EXPECT_FALSE(s->answer(p, 1, {2}));
    EXPECT_FALSE(s->answer(p, 3, {3, 1}));
    EXPECT_FALSE(s->answer(p, 3, {1})); // the last ticks count
    EXPECT_EQ(std::get<int>(s->help(p)), 1);
    EXPECT_EQ(std::get<int>(s->help(p)), 2);
    EXPECT_EQ(std::get<QuestionView>(s->question(p, 3)).ticked, (std::vector<int>{1}));
    f.clock.set({2027, 1, 5, 9, 31, 59});
    EXPECT_EQ(std::get<std::string>(s->handIn(p)), "MARTINELODIE.REP");
    // After the name, questionnaire, start, end and help count comes one byte per question, with
    // proposal n as bit n - 1: {2} gives 0x02, no answer 0x00, {1} gives 0x01. The start is the
    // clock at the join, the end the clock at the first hand-in. Accented letters take one byte
    // here.
    constexpr char expected[] = "MARTIN \xC9lodie\r\nG\xC9O.QCM\r\n05/01/2027 09:00:07\r\n"
                                "05/01/2027 09:31:59\r\n2\r\n\x02\x00\x01\r\n";
    // The text holds a zero byte, so its length is given; sizeof counts the closing NUL too, hence
    // - 1.
    EXPECT_EQ(readText(f.classFolder + "/MARTINELODIE.REP"),
              std::string(expected, sizeof expected - 1));
    // A second hand-in writes nothing more; nothing changes any more.
    f.clock.set({2027, 1, 5, 9, 45, 0});
    EXPECT_EQ(std::get<std::string>(s->handIn(p)), "MARTINELODIE.REP");
    EXPECT_EQ(s->answer(p, 1, {1})->kind, Kind::HandedIn);
    EXPECT_EQ(std::get<Refusal>(s->help(p)).kind, Kind::HandedIn);
    EXPECT_EQ(namesIn(f.classFolder), (std::vector<std::string>{"GÉO.QCM", "MARTINELODIE.REP"}));
    EXPECT_EQ(readText(f.classFolder + "/MARTINELODIE.REP"),
              std::string(expected, sizeof expected - 1));
    const PassState state = s->state(p);
    // Two, not three: the second answer to question 3 replaced the first.
    EXPECT_EQ(state.answered, 2u);
    EXPECT_TRUE(state.handedIn);
    // The teacher saw every step, once.
    std::vector<SessionEvent> kinds;
    for (const auto& e : seen.events) {
        kinds.push_back(e.first);
    }
    // Replacing an answer sends Answered again, while the second hand-in and the refused calls
    // send nothing.
    EXPECT_EQ(kinds, (std::vector<SessionEvent>{SessionEvent::Joined, SessionEvent::Answered,
                                                SessionEvent::Answered, SessionEvent::Answered,
                                                SessionEvent::Help, SessionEvent::Help,
                                                SessionEvent::HandedIn}));
    EXPECT_EQ(seen.events.back().second.name, "MARTIN Élodie");
    EXPECT_EQ(seen.events.back().second.state.file, "MARTINELODIE.REP");
}

TEST(ClassSession, JoinsAreRefusedWithTheirReasonAndLeaveNothingBehind) {
    SessionFixture f;
    auto s = f.open();
    // part is a piece of the French message, so the reason must fit the input and not just the
    // kind. The split literals below are needed: in one piece, the c and e after an escape such as
    // \x1A would be read as further hex digits.
    struct Case {
        const char* code;
        std::string name;
        Kind kind;
        const char* part;
    } cases[] = {
        {"654321", "Alice", Kind::WrongCode, "ne correspond pas"},
        {"", "Alice", Kind::WrongCode, "ne correspond pas"},
        {"12345", "Alice", Kind::WrongCode, "ne correspond pas"},
        {"1234567", "Alice", Kind::WrongCode, "ne correspond pas"},
        {"123456 ", "Alice", Kind::WrongCode, "ne correspond pas"},
        {"123456", "   ", Kind::BadName, "Écris ton nom"},
        {"123456", "Ali\nce", Kind::BadName, "retour à la ligne"},
        {"123456",
         "Ali\x1A"
         "ce",
         Kind::BadName, "Ctrl-Z"},
        {"123456",
         "Ali\x01"
         "ce",
         Kind::BadName, "contrôle"},
        {"123456", "Alice \xE2\x98\x83", Kind::BadName, "ne peut pas être écrit"},
        {"123456",
         "Ali\xFF"
         "ce",
         Kind::BadName, "illisibles"},
        {"123456", std::string(256, 'a'), Kind::BadName, "trop long"},
    };
    for (const auto& c : cases) {
        const auto result =
            s->join(c.code, c.name, "10.0.0." + std::string(c.code).substr(0, 1), T0);
        const auto* refused = std::get_if<Refusal>(&result);
        ASSERT_TRUE(refused) << c.code << " " << c.name;
        EXPECT_EQ(refused->kind, c.kind) << c.name;
        EXPECT_NE(refused->message.find(c.part), std::string::npos) << refused->message;
    }
    EXPECT_TRUE(s->pupils().empty());
    // The refusals come before any journal is made: not even the folder is created.
    EXPECT_FALSE(std::filesystem::exists(f.journals));
    EXPECT_FALSE(s->passOf(""));
    EXPECT_FALSE(s->passOf("0123456789abcdef0123456789abcdef"));
}

TEST(ClassSession, OneAddressTryingTooOftenWaitsWhileOthersJoin) {
    SessionFixture f;
    SessionRules rules;
    rules.joinsPerWindow = 5;
    rules.joinWindow = 60s;
    auto s = f.open(rules);
    // Wrong codes at 0 to 4 s use up the five joins allowed in 60 s.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::get<Refusal>(s->join("000000", "X", "10.0.0.9", T0 + i * 1s)).kind,
                  Kind::WrongCode);
    }
    // Even the right code is refused now, from that address only.
    EXPECT_EQ(std::get<Refusal>(s->join("123456", "Alice", "10.0.0.9", T0 + 10s)).kind,
              Kind::TooMany);
    joined(s->join("123456", "Bob", "10.0.0.10", T0 + 10s));
    // Refused attempts count too; once the window holds fewer, it is let through.
    EXPECT_EQ(std::get<Refusal>(s->join("123456", "Alice", "10.0.0.9", T0 + 50s)).kind,
              Kind::TooMany);
    // The last attempt, at 50 s, is 61 s old by now, so the window is empty.
    joined(s->join("123456", "Alice", "10.0.0.9", T0 + 111s));
}

// A name takes up its unfinished pass whatever the letter case, but accents count. The new token
// and csrf replace the old ones, so the earlier device can no longer act on the pass, while the
// ticks stay.
TEST(ClassSession, TheSameNameJoinsItsPassAgainAndTheOldTokenStops) {
    SessionFixture f;
    auto s = f.open();
    const Joined first = joined(s->join("123456", "MARTIN Élodie", "10.0.0.5", T0));
    const std::size_t p = passOf(*s, first);
    EXPECT_FALSE(s->answer(p, 2, {1, 4}));
    // Another device, the name in another letter case; "Elodie" is someone else.
    const Joined again = joined(s->join("123456", "martin éLODIE", "10.0.0.6", T0 + 5s));
    EXPECT_TRUE(again.resumed);
    EXPECT_NE(again.token, first.token);
    EXPECT_NE(again.csrf, first.csrf);
    EXPECT_FALSE(s->passOf(first.token));
    EXPECT_EQ(passOf(*s, again), p);
    EXPECT_FALSE(s->csrfMatches(p, first.csrf));
    EXPECT_TRUE(s->csrfMatches(p, again.csrf));
    EXPECT_EQ(std::get<QuestionView>(s->question(p, 2)).ticked, (std::vector<int>{1, 4}));
    const Joined other = joined(s->join("123456", "MARTIN Elodie", "10.0.0.7", T0 + 6s));
    EXPECT_FALSE(other.resumed);
    EXPECT_NE(passOf(*s, other), p);
    // Once handed in, the name starts a new pass, which writes a file of its own.
    EXPECT_EQ(std::get<std::string>(s->handIn(p)), "MARTINELODIE.REP");
    const Joined later = joined(s->join("123456", "MARTIN Élodie", "10.0.0.5", T0 + 9s));
    EXPECT_FALSE(later.resumed);
    // The first pass already took the plain file name, so this one gets a number.
    EXPECT_EQ(std::get<std::string>(s->handIn(passOf(*s, later))), "MARTINELODIE2.REP");
    EXPECT_EQ(s->pupils().size(), 3u);
}

TEST(ClassSession, TokensAndCodesAreFreshRandomSecrets) {
    taker::HostRandom random;
    std::set<std::string> secrets;
    for (int i = 0; i < 200; ++i) {
        const std::string secret = newSecret(random);
        ASSERT_EQ(secret.size(), 32u);
        EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
        secrets.insert(secret);
        const std::string code = newJoinCode(random);
        ASSERT_EQ(code.size(), 6u);
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    }
    // Secrets alone are checked for repeats. Among a million six-digit codes, two of 200 draws
    // would coincide in about 2 % of runs, so such a check on codes would fail by chance.
    EXPECT_EQ(secrets.size(), 200u);
}

TEST(ClassSession, RefusedAnswersChangeNothing) {
    SessionFixture f({{"Q1 ?", {{"A"}, {""}, {"C"}}}, {"Q2 sans proposition ?", {}}});
    auto s = f.open();
    const std::size_t p = passOf(*s, joined(s->join("123456", "Alice", "10.0.0.5", T0)));
    // The empty slot 2 is not shown: K = 2 is the third slot.
    const auto view = std::get<QuestionView>(s->question(p, 1));
    EXPECT_EQ(view.proposals, (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(s->answer(p, 1, {2}));
    EXPECT_TRUE(std::get<QuestionView>(s->question(p, 2)).proposals.empty());
    // In turn: a number past the two proposals shown, zero, a negative, a duplicate, a bad tick
    // beside a good one, a tick where nothing is proposed, then question numbers before the first
    // and after the last.
    struct Case {
        std::size_t question;
        std::vector<int> ticked;
        Kind kind;
    } cases[] = {
        {1, {3}, Kind::BadAnswer},    {1, {0}, Kind::BadAnswer},    {1, {-1}, Kind::BadAnswer},
        {1, {1, 1}, Kind::BadAnswer}, {1, {1, 9}, Kind::BadAnswer}, {2, {1}, Kind::BadAnswer},
        {0, {}, Kind::NoQuestion},    {3, {1}, Kind::NoQuestion},
    };
    // One pupil has joined, so there is one journal to find. Comparing its bytes before and after
    // shows that a refused answer leaves no trace in it.
    std::string journal;
    for (const auto& name : namesIn(f.journals)) {
        if (name.ends_with(".journal")) {
            journal = f.journals + "/" + name;
        }
    }
    ASSERT_FALSE(journal.empty());
    const std::string before = readText(journal);
    for (const auto& c : cases) {
        const auto refused = s->answer(p, c.question, c.ticked);
        ASSERT_TRUE(refused) << c.question;
        EXPECT_EQ(refused->kind, c.kind) << c.question;
    }
    EXPECT_EQ(std::get<Refusal>(s->question(p, 3)).kind, Kind::NoQuestion);
    EXPECT_EQ(readText(journal), before);
    EXPECT_EQ(std::get<QuestionView>(s->question(p, 1)).ticked, (std::vector<int>{2}));
    EXPECT_EQ(std::get<std::string>(s->handIn(p)), "ALICE.REP");
    EXPECT_EQ(readText(f.classFolder + "/ALICE.REP").substr(0, 6), "Alice\r");
    const std::string rep = readText(f.classFolder + "/ALICE.REP");
    // C is the third slot, so its bit is 0x04 although it was ticked as 2. Question 2 has no
    // proposals and gives 0x00.
    EXPECT_EQ(rep.substr(rep.size() - 4), std::string("\x04\x00\r\n", 4));
}

TEST(ClassSession, ARestartedSessionOffersEveryPassInProgress) {
    SessionFixture f;
    {
        auto s = f.open();
        const std::size_t a = passOf(*s, joined(s->join("123456", "Alice", "10.0.0.5", T0)));
        EXPECT_FALSE(s->answer(a, 1, {2}));
        s->help(a);
        const std::size_t b = passOf(*s, joined(s->join("123456", "Bob", "10.0.0.6", T0)));
        EXPECT_FALSE(s->answer(b, 2, {1}));
        const std::size_t c = passOf(*s, joined(s->join("123456", "Chloé", "10.0.0.7", T0)));
        // Handed in, so this pass must not be among those offered after the restart.
        s->handIn(c);
    } // the program stops
    auto s = f.open();
    const auto offered = s->pupils();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "Alice");
    EXPECT_EQ(offered[0].state.answered, 1u);
    EXPECT_EQ(offered[0].state.helpCalls, 1);
    EXPECT_FALSE(offered[0].connected);
    EXPECT_EQ(offered[1].name, "Bob");
    const Joined alice = joined(s->join("123456", "ALICE", "10.0.0.8", T0));
    EXPECT_TRUE(alice.resumed);
    const std::size_t a = passOf(*s, alice);
    EXPECT_EQ(std::get<QuestionView>(s->question(a, 1)).ticked, (std::vector<int>{2}));
    EXPECT_FALSE(s->answer(a, 3, {1}));
    EXPECT_EQ(std::get<std::string>(s->handIn(a)), "ALICE.REP");
    const std::string rep = readText(f.classFolder + "/ALICE.REP");
    // Both dates are equal because the clock was not moved. The help call and the tick on question
    // 1 come from the first session, the tick on question 3 from the second.
    EXPECT_NE(rep.find("05/01/2027 09:00:07\r\n05/01/2027 09:00:07\r\n1\r\n\x02\x00\x01\r\n"),
              std::string::npos);
    EXPECT_EQ(s->passesInProgress(), 1u);
}

// The child plays the program and the parent kills it. SIGKILL runs no destructors and flushes no
// buffers, so what the parent reads back had already left the process. This does not show what a
// power cut would leave, as the kernel keeps data already written to it.
TEST(ClassSession, AKillNineLosesNoAcknowledgedAnswer) {
    SessionFixture f;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays in this branch until it is killed: returning would destroy its copy of the
    // fixture and go on with the tests in a second process.
    if (child == 0) {
        auto s = f.open();
        const auto result = s->join("123456", "Alice", "10.0.0.5", T0);
        const auto* j = std::get_if<Joined>(&result);
        const auto p = j ? s->passOf(j->token) : std::nullopt;
        if (p && !s->answer(*p, 1, {2}) && !s->answer(*p, 2, {1, 4})) {
            [[maybe_unused]] auto n = ::write(ready[1], "y", 1); // acknowledged
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // Waiting for the child's byte puts the kill after both accepted answers. The parent has
    // closed its own write end, so the read also ends if the child dies early.
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto s = f.open();
    const std::size_t a = passOf(*s, joined(s->join("123456", "alice", "10.0.0.5", T0)));
    EXPECT_EQ(std::get<QuestionView>(s->question(a, 1)).ticked, (std::vector<int>{2}));
    EXPECT_EQ(std::get<QuestionView>(s->question(a, 2)).ticked, (std::vector<int>{1, 4}));
}

TEST(ClassSession, ShuffledOrdersAreThePupilsOwnAndTheFileKeepsTheQuestionnairesOrder) {
    SessionFixture f(samples::geographyQuestions()); // ten questions
    SessionRules rules;
    rules.shuffle = true;
    std::vector<std::string> firstTexts;
    std::string journalOfAlice;
    {
        auto s = f.open(rules);
        const std::size_t a = passOf(*s, joined(s->join("123456", "Alice", "10.0.0.5", T0)));
        const std::size_t b = passOf(*s, joined(s->join("123456", "Bob", "10.0.0.6", T0)));
        std::vector<std::string> orderA;
        std::vector<std::string> orderB;
        for (std::size_t q = 1; q <= 10; ++q) {
            orderA.push_back(std::get<QuestionView>(s->question(a, q)).text);
            orderB.push_back(std::get<QuestionView>(s->question(b, q)).text);
        }
        // The fixture's random source has a fixed seed, so this does not depend on luck from run
        // to run.
        EXPECT_NE(orderA, orderB);
        auto sorted = orderA;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::string> all;
        for (const auto& q : samples::geographyQuestions()) {
            all.push_back(q.text);
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(sorted, all); // every question once
        // Alice ticks "Paris" and "le mont Blanc" wherever they are shown.
        for (std::size_t q = 1; q <= 10; ++q) {
            const auto view = std::get<QuestionView>(s->question(a, q));
            for (std::size_t k = 0; k < view.proposals.size(); ++k) {
                if (view.proposals[k] == "Paris" || view.proposals[k] == "le mont Blanc") {
                    // k counts from 0, the proposals shown to the pupil from 1.
                    EXPECT_FALSE(s->answer(a, q, {static_cast<int>(k + 1)}));
                }
            }
        }
        firstTexts = orderA;
    } // the program stops; the order is in the journal
    auto s = f.open(rules);
    const std::size_t a = passOf(*s, joined(s->join("123456", "Alice", "10.0.0.5", T0)));
    for (std::size_t q = 1; q <= 10; ++q) {
        EXPECT_EQ(std::get<QuestionView>(s->question(a, q)).text, firstTexts[q - 1]);
    }
    EXPECT_EQ(std::get<std::string>(s->handIn(a)), "ALICE.REP");
    HostFileSystem files;
    AnswerSheet sheet;
    ASSERT_EQ(readSheetFile(files, f.classFolder + "/ALICE.REP", f.qcm, sheet), SheetRead::Read);
    // Back in the questionnaire's order: Paris is proposal 2 of question 1 (0x02), le mont Blanc
    // proposal 1 of question 3 (0x01), and the other eight are unanswered. The length 10 keeps the
    // zero bytes in the string.
    EXPECT_EQ(sheet.answers, std::string("\x02\0\x01\0\0\0\0\0\0\0", 10));
}

// The plain file takes the path where the journals' folder would go. A pupil whose answers could
// not be kept is not let in, nor listed.
TEST(ClassSession, AJournalThatCannotBeWrittenRefusesTheJoin) {
    SessionFixture f;
    f.folder.write("state", "a file where the journals' folder should be");
    auto s = f.open();
    const auto result = s->join("123456", "Alice", "10.0.0.5", T0);
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_EQ(std::get<Refusal>(result).kind, Kind::NotKept);
    EXPECT_TRUE(s->pupils().empty());
}

// Alice is seen at 40 s; 40 s of silence at 80 s still counts as connected, 50 s at 90 s does not.
// The default limit must lie between the two, so a change to it means moving these times.
TEST(ClassSession, SilentPupilsAreSaidLostAndBackWhenTheyCallAgain) {
    SessionFixture f;
    auto s = f.open();
    Recorder seen;
    s->setObserver(&seen);
    const std::size_t a = passOf(*s, joined(s->join("123456", "Alice", "10.0.0.5", T0)));
    const std::size_t b = passOf(*s, joined(s->join("123456", "Bob", "10.0.0.6", T0)));
    // Bob is silent from here on but has finished, so no Lost is expected for him.
    s->handIn(b);
    s->checkConnections(T0 + 30s);
    EXPECT_TRUE(s->pupils()[a].connected);
    s->seen(a, T0 + 40s);
    s->checkConnections(T0 + 80s);
    EXPECT_TRUE(s->pupils()[a].connected);
    s->checkConnections(T0 + 90s);
    EXPECT_FALSE(s->pupils()[a].connected);
    s->checkConnections(T0 + 100s); // said once
    s->seen(a, T0 + 110s);
    EXPECT_TRUE(s->pupils()[a].connected);
    std::vector<std::pair<SessionEvent, std::string>> tail;
    // Skips the first three events: two joins and Bob's hand-in.
    for (std::size_t i = 3; i < seen.events.size(); ++i) {
        tail.emplace_back(seen.events[i].first, seen.events[i].second.name);
    }
    EXPECT_EQ(tail, (std::vector<std::pair<SessionEvent, std::string>>{
                        {SessionEvent::Lost, "Alice"}, {SessionEvent::Back, "Alice"}}));
}

TEST(ClassSession, GroupedSyncsPutEveryPendingJournalOnTheDiskTogether) {
    SessionFixture f;
    SessionRules rules;
    rules.groupJournalSyncs = true;
    auto s = f.open(rules);
    std::vector<std::size_t> passes;
    for (const char* name : {"Alice", "Bob", "Chloé", "David", "Emma"}) {
        passes.push_back(passOf(*s, joined(s->join("123456", name, "10.0.0.5", T0))));
    }
    // Joining is on the disk at once; answers wait for the group.
    for (const std::size_t p : passes) {
        EXPECT_FALSE(s->journalPending(p));
    }
    for (std::size_t few : {std::size_t{2}, passes.size()}) { // fewer than many, then many
        for (std::size_t i = 0; i < few; ++i) {
            // Ticks 3 in the first round (1 + 2 % 4) and 2 in the second (1 + 5 % 4), so the
            // rounds can be told apart when read back.
            EXPECT_FALSE(s->answer(passes[i], 1, {static_cast<int>(1 + few % 4)}));
            EXPECT_TRUE(s->journalPending(passes[i]));
        }
        EXPECT_TRUE(s->syncJournals().empty());
        for (const std::size_t p : passes) {
            EXPECT_FALSE(s->journalPending(p));
        }
    }
    EXPECT_TRUE(s->syncJournals().empty()); // nothing pending: nothing to do
    // A hand-in puts its own lines on the disk.
    EXPECT_EQ(std::get<std::string>(s->handIn(passes[0])), "ALICE.REP");
    EXPECT_FALSE(s->journalPending(passes[0]));
    // What was written reads back after a restart.
    s.reset();
    // The first session is gone before the second opens the same journals. Default rules will do:
    // journals synced in groups read back without that option.
    auto again = f.open();
    const std::size_t bob = passOf(*again, joined(again->join("123456", "Bob", "10.0.0.6", T0)));
    // Bob answered in both rounds, and the later tick, 2, replaced the 3.
    EXPECT_EQ(std::get<QuestionView>(again->question(bob, 1)).ticked, (std::vector<int>{2}));
}

// A failed hand-in must not lock the pass as a successful one does: it stays in progress, takes
// further answers and can be handed in again.
TEST(ClassSession, AHandInOnAFullDiskKeepsThePassOpen) {
    SessionFixture f;
    auto s = f.open();
    const std::size_t p = passOf(*s, joined(s->join("123456", "Alice", "10.0.0.5", T0)));
    EXPECT_FALSE(s->answer(p, 1, {2}));
    // Acts on the open session, and on answer files alone: the answer to question 2 below is still
    // accepted while it is set.
    f.output.diskFull = true;
    const auto refused = std::get<Refusal>(s->handIn(p));
    EXPECT_EQ(refused.kind, Kind::NotWritten);
    EXPECT_NE(refused.message.find("Le disque est plein"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("Tes réponses sont gardées"), std::string::npos);
    EXPECT_FALSE(s->state(p).handedIn);
    EXPECT_EQ(s->passesInProgress(), 1u);
    // The pass goes on, and hands in once the disk has room.
    EXPECT_FALSE(s->answer(p, 2, {1}));
    f.output.diskFull = false;
    EXPECT_EQ(std::get<std::string>(s->handIn(p)), "ALICE.REP");
    const std::string rep = readText(f.classFolder + "/ALICE.REP");
    // The answers given before the failure (0x02) and after it (0x01) are both in the file;
    // question 3 was left empty.
    EXPECT_EQ(rep.substr(rep.size() - 5), std::string("\x02\x01\x00\r\n", 5));
}
