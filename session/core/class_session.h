#pragma once
// A class session: one questionnaire, a join code, and one pass per pupil
// who joined, each kept in its own journal as TALOXE keeps it and handed in
// through TALOXE's answer-file writer. The session knows neither HTTP nor
// windows: the HTTP layer maps requests onto it and the teacher's front ends
// watch it through SessionObserver.

#include "clock.h"
#include "join_limiter.h"
#include "pupil_order.h"
#include "test_session.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace talora::session {

// What a refused call gets: the kind (the HTTP layer's status) and the
// French reason shown to the pupil.
struct Refusal {
    enum class Kind {
        WrongCode,  // the join code is not this session's
        BadName,    // the name is refused as TALOXE refuses it
        TooMany,    // too many attempts from one address
        Full,       // the session holds as many passes as it may
        NoPass,     // the token names no pass
        NoQuestion, // no such question
        BadAnswer,  // a proposal that the question does not show
        HandedIn,   // the pass is handed in: nothing changes any more
        NotWritten, // the answer file could not be written (the pass stays open)
        NotKept     // the journal cannot be written: nothing is acknowledged
    };
    Kind kind;
    std::string message;
};

struct Joined {
    std::string token;
    std::string csrf;
    std::size_t questions = 0;
    bool resumed = false; // an unfinished pass given back
};

struct QuestionView {
    std::size_t number = 0;             // as shown, from 1
    std::string text;                   // UTF-8
    std::vector<std::string> proposals; // UTF-8, as shown
    std::vector<int> ticked;            // positions in proposals, from 1
};

struct PassState {
    std::size_t questions = 0;
    std::size_t answered = 0;
    int helpCalls = 0;
    bool handedIn = false;
    std::string file;                     // the answer file's name once handed in, UTF-8
    std::vector<std::size_t> withoutTick; // questions as shown (from 1) with no tick
};

// What the teacher sees of one pupil.
struct PupilStatus {
    std::size_t id = 0;
    std::string name; // UTF-8
    PassState state;
    bool connected = false;
};

enum class SessionEvent { Offered, Joined, Resumed, Answered, Help, HandedIn, Lost, Back };

class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void pupilChanged(SessionEvent event, const PupilStatus& pupil) = 0;
};

struct SessionPorts {
    taker::Clock& clock;
    taker::AnswerOutput& output;
    std::string journalFolder;
    taker::RandomSource& random; // tokens, the join code, the pupils' orders
};

struct SessionRules {
    bool shuffle = false;
    std::size_t maxPasses = 1000;
    std::size_t joinsPerWindow = 20; // per address
    std::chrono::seconds joinWindow{60};
    std::chrono::seconds silenceBeforeLost{45};
    // Answers and help calls are put on the disk together by syncJournals(),
    // which the caller runs before it acknowledges them.
    bool groupJournalSyncs = false;
};

// Six digits, new every time.
std::string newJoinCode(taker::RandomSource& random);
// 128 bits in 32 lower-case hex digits.
std::string newSecret(taker::RandomSource& random);

class ClassSession {
public:
    using Time = std::chrono::steady_clock::time_point;

    // Passes of this questionnaire left unfinished in the journals (a session
    // stopped, a crash) are offered back at once: the same name joins them.
    ClassSession(taker::TestFile test, SessionPorts ports, SessionRules rules,
                 std::string joinCode);
    ~ClassSession();
    ClassSession(const ClassSession&) = delete;
    ClassSession& operator=(const ClassSession&) = delete;

    void setObserver(SessionObserver* observer) { observer_ = observer; }
    [[nodiscard]] const std::string& joinCode() const { return joinCode_; }
    [[nodiscard]] const taker::TestFile& test() const { return test_; }

    // code and name as typed (UTF-8); address: the caller's, for the limit.
    std::variant<Joined, Refusal> join(std::string_view code, std::string_view name,
                                       const std::string& address, Time now);

    // The pass a token names; nullopt for any other text.
    [[nodiscard]] std::optional<std::size_t> passOf(std::string_view token) const;
    // Whether csrf is the pass's own (compared in constant time).
    [[nodiscard]] bool csrfMatches(std::size_t pass, std::string_view csrf) const;
    // A request of the pass arrived now.
    void seen(std::size_t pass, Time now);
    // Passes silent for too long are said lost.
    void checkConnections(Time now);

    [[nodiscard]] std::variant<QuestionView, Refusal> question(std::size_t pass,
                                                               std::size_t number) const;
    // ticked: positions among the question's shown proposals, from 1. The
    // journal holds the new ticks before this returns.
    std::optional<Refusal> answer(std::size_t pass, std::size_t number,
                                  const std::vector<int>& ticked);
    std::variant<int, Refusal> help(std::size_t pass);
    // The answer file's name; a second hand-in writes nothing and gives the same.
    std::variant<std::string, Refusal> handIn(std::size_t pass);
    [[nodiscard]] PassState state(std::size_t pass) const;

    // Whether the pass has journal lines not yet on the disk.
    [[nodiscard]] bool journalPending(std::size_t pass) const;
    // Puts every pass's pending lines on the disk, side by side; the passes
    // whose journal could not be kept (their last actions must be refused).
    std::vector<std::size_t> syncJournals();

    [[nodiscard]] std::vector<PupilStatus> pupils() const;
    [[nodiscard]] std::size_t passesInProgress() const;
    // Whether every pass's journal could be written so far.
    [[nodiscard]] bool journalsWork() const;

private:
    struct Pupil {
        std::unique_ptr<taker::TestSession> pass;
        taker::PupilOrder order;
        std::string token;
        std::string csrf;
        bool connected = false;
        Time lastSeen{};
    };

    [[nodiscard]] PupilStatus statusOf(std::size_t id) const;
    void tell(SessionEvent event, std::size_t id);
    Joined giveToken(std::size_t id, bool resumed, Time now);
    std::unique_ptr<taker::TestSession> newPass() const;

    taker::TestFile test_;
    SessionPorts ports_;
    SessionRules rules_;
    std::string joinCode_;
    JoinLimiter limiter_;
    std::vector<Pupil> pupils_;
    std::unordered_map<std::string, std::size_t> byToken_;
    SessionObserver* observer_ = nullptr;
};

} // namespace talora::session
