/*
 * Keeps the passes of one class session in pupils_, where a pass's index is its id, and maps the
 * token held by a pupil's device to that id. The constructor restores unfinished passes from the
 * journals, join() opens or resumes a pass and gives its token, and question(), answer(), help()
 * and handIn() work on the id that passOf() finds. When syncs are grouped, answer() and help()
 * return before their change is known to be on the disk: syncJournals() must run before the action
 * is acknowledged.
 */
#include "class_session.h"

#include "ansi.h"
#include "pupil_name.h"
#include "taker_texts.h"

#include <algorithm>
#include <thread>

namespace talora::session {

namespace text {

inline constexpr std::string_view WrongCode =
    "Ce code ne correspond pas à la séance : vérifie le code affiché par ton professeur.";
inline constexpr std::string_view TooMany =
    "Trop d'essais depuis cet appareil : attends une minute avant de réessayer.";
inline constexpr std::string_view Full = "La séance est complète : préviens ton professeur.";
inline constexpr std::string_view NoPass =
    "Ton accès à la séance n'est plus valable : rejoins-la avec le code et ton nom.";
inline constexpr std::string_view NoQuestion = "Cette question n'existe pas.";
inline constexpr std::string_view BadAnswer =
    "Cette réponse ne correspond pas aux propositions de la question.";
inline constexpr std::string_view HandedIn = "Ton test est déjà remis : il ne change plus.";

} // namespace text

namespace {

// From this many waiting journals on, one sync of the file system replaces a sync per file.
constexpr std::size_t ManyJournals = 4;

Refusal refusal(Refusal::Kind kind, std::string_view message) {
    return Refusal{kind, std::string(message)};
}

// Upper case on both sides: a pupil who types the name with other capitals still finds the same
// pass.
bool sameName(std::string_view a, std::string_view b) {
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

} // namespace

// Zeros on the left keep six digits: 42 becomes "000042". The draw must stay below 1000000, or 6 -
// code.size() would wrap around.
std::string newJoinCode(taker::RandomSource& random) {
    std::string code = std::to_string(taker::randomBelow(random, 1000000));
    return std::string(6 - code.size(), '0') + code;
}

// Two draws of 64 bits give 16 hexadecimal digits each, lowest four bits first: 32 characters in
// all.
std::string newSecret(taker::RandomSource& random) {
    std::string secret;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = random.next();
        for (int i = 0; i < 16; ++i) {
            secret += "0123456789abcdef"[bits & 0xF];
            bits >>= 4;
        }
    }
    return secret;
}

ClassSession::ClassSession(taker::TestFile test, SessionPorts ports, SessionRules rules,
                           std::string joinCode)
    : test_(std::move(test)), ports_(std::move(ports)), rules_(rules),
      joinCode_(std::move(joinCode)), limiter_(rules.joinsPerWindow, rules.joinWindow) {
    if (ports_.journalFolder.empty()) {
        return;
    }
    // The latest unfinished pass of each pupil on this very questionnaire.
    std::vector<taker::JournaledPass> offered;
    for (auto& p : taker::readJournals(ports_.journalFolder)) {
        // Passes already handed in are skipped. Path, content and question count must all match,
        // because answers are kept by question index and would land on other questions in a
        // changed file.
        if (p.writtenFile || p.questionnairePath != test_.path ||
            p.contentHash != test_.contentHash || p.questionCount != test_.records.size()) {
            continue;
        }
        const auto same = std::find_if(offered.begin(), offered.end(), [&](const auto& o) {
            return sameName(o.pupilName, p.pupilName);
        });
        // A later journal under the same name takes the place of the earlier one, so a pupil is
        // offered once.
        if (same != offered.end()) {
            *same = std::move(p);
        } else {
            offered.push_back(std::move(p));
        }
    }
    for (const auto& p : offered) {
        if (pupils_.size() >= rules_.maxPasses) {
            break;
        }
        Pupil pupil;
        pupil.pass = newPass();
        pupil.pass->resume(p);
        if (!pupil.pass->journalWorks()) {
            continue; // its journal cannot be reopened: --recover still can
        }
        // The order comes from the resumed pass and is not drawn again, so the pupil finds the
        // questions where they were.
        pupil.order = taker::orderOf(pupil.pass->pass(), test_.records);
        // The pass has no token yet: no device can reach it until the pupil joins again under the
        // same name. The index it gets here stays its id, since nothing is ever removed from
        // pupils_.
        pupils_.push_back(std::move(pupil));
    }
}

ClassSession::~ClassSession() = default;

std::unique_ptr<taker::TestSession> ClassSession::newPass() const {
    auto pass = std::make_unique<taker::TestSession>(
        test_, taker::TakerPorts{ports_.clock, ports_.output, ports_.journalFolder});
    // With deferred syncs, passes leave the wait on the disk to syncJournals(), which can serve
    // many pupils at once.
    if (rules_.groupJournalSyncs) {
        pass->deferSyncs();
    }
    return pass;
}

bool ClassSession::journalPending(std::size_t pass) const {
    return pupils_.at(pass).pass->journalPending();
}

// Returns the ids of the passes whose latest actions could not be confirmed on the disk; an empty
// list means that all pending ones were. The caller must not acknowledge the actions of the ids
// returned.
std::vector<std::size_t> ClassSession::syncJournals() {
    std::vector<std::size_t> pending;
    for (std::size_t id = 0; id < pupils_.size(); ++id) {
        if (pupils_[id].pass->journalPending()) {
            pending.push_back(id);
        }
    }
    std::vector<std::size_t> failed;
    // Many journals at once: one sync of their file system costs about what
    // one file's does, where a sync per file would add up.
    if (pending.size() >= ManyJournals) {
        // One pass can speak for all the others because their journals share one folder.
        if (pupils_[pending.front()].pass->syncJournalFileSystem()) {
            for (const std::size_t id : pending) {
                pupils_[id].pass->journalSynced();
            }
            return failed;
        }
        // The file system cannot say its files are on the disk: none of
        // these actions is acknowledged (the next ones try again).
        for (const std::size_t id : pending) {
            pupils_[id].pass->journalSynced();
        }
        return pending;
    }
    // A few: their syncs wait on the disk together, not one after another.
    std::vector<char> kept(pending.size(), 1);
    // Fewer than ManyJournals are pending here, so each gets its own worker. With 3 pending, two
    // threads take entries 1 and 2 while the calling thread takes entry 0 in the loop below.
    const std::size_t workers = std::min<std::size_t>(pending.size(), 16);
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (std::size_t i = w; i < pending.size(); i += workers) {
                // Each worker writes its own elements of kept. They are char because
                // std::vector<bool> packs its bits together, and neighbouring writes from two
                // threads would then race.
                kept[i] = pupils_[pending[i]].pass->syncJournal() ? 1 : 0;
            }
        });
    }
    for (std::size_t i = 0; i < pending.size(); i += std::max<std::size_t>(workers, 1)) {
        kept[i] = pupils_[pending[i]].pass->syncJournal() ? 1 : 0;
    }
    // The threads use kept and pending by reference, so they must all have ended before the
    // results are read or the function returns.
    for (auto& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (kept[i] == 0) {
            failed.push_back(pending[i]);
        }
    }
    return failed;
}

void ClassSession::tell(SessionEvent event, std::size_t id) {
    if (observer_ != nullptr) {
        observer_->pupilChanged(event, statusOf(id));
    }
}

Joined ClassSession::giveToken(std::size_t id, bool resumed, Time now) {
    Pupil& pupil = pupils_[id];
    byToken_.erase(pupil.token); // the device that joins last holds the pass
    pupil.token = newSecret(ports_.random);
    pupil.csrf = newSecret(ports_.random);
    byToken_[pupil.token] = id;
    pupil.connected = true;
    pupil.lastSeen = now;
    return Joined{pupil.token, pupil.csrf, test_.records.size(), resumed};
}

// The order of the checks matters. The limiter comes first, so wrong codes use up an address's
// tries; the name is looked at once the code is right; and a running pass is looked for before a
// new one is made.
std::variant<Joined, Refusal> ClassSession::join(std::string_view code, std::string_view name,
                                                 const std::string& address, Time now) {
    if (!limiter_.allow(address, now)) {
        return refusal(Refusal::Kind::TooMany, text::TooMany);
    }
    // Every digit is compared, so that the time taken tells nothing.
    unsigned differ = code.size() == joinCode_.size() ? 0u : 1u;
    // The loop always covers the whole join code. Missing characters count as zero, and a wrong
    // length has already set differ, so a longer code that starts with the right digits fails too.
    for (std::size_t i = 0; i < joinCode_.size(); ++i) {
        differ |= static_cast<unsigned char>(i < code.size() ? code[i] : 0) ^
                  static_cast<unsigned char>(joinCode_[i]);
    }
    if (differ != 0) {
        return refusal(Refusal::Kind::WrongCode, text::WrongCode);
    }
    auto checked = taker::checkPupilName(name);
    if (auto* refused = std::get_if<taker::NameRefused>(&checked)) {
        return refusal(Refusal::Kind::BadName, refused->message);
    }
    std::string ansiName = std::get<std::string>(std::move(checked));
    // Goes from the newest pass to the oldest; id-- > 0 stops cleanly at 0 with an unsigned index.
    // Only a running pass is resumed: after handing in, the same name starts a new one.
    for (std::size_t id = pupils_.size(); id-- > 0;) {
        const auto& pass = *pupils_[id].pass;
        if (pass.stage() == taker::TestSession::Stage::Running &&
            sameName(pass.pass().pupilName, ansiName)) {
            Joined joined = giveToken(id, true, now);
            tell(SessionEvent::Resumed, id);
            return joined;
        }
    }
    // Checked after the search above, so a pupil who already has a running pass can come back to a
    // full session.
    if (pupils_.size() >= rules_.maxPasses) {
        return refusal(Refusal::Kind::Full, text::Full);
    }
    Pupil pupil;
    pupil.pass = newPass();
    pupil.pass->start(std::move(ansiName));
    pupil.order = rules_.shuffle ? taker::shuffledOrder(test_.records, ports_.random)
                                 : taker::fileOrder(test_.records);
    // A shuffled order is kept in the pass so that it can be rebuilt with orderOf() when the
    // session is started again.
    if (rules_.shuffle) {
        pupil.pass->keepOrder(pupil.order);
    }
    // Synced at once, even when syncs are grouped. On failure the pupil has not yet been added, so
    // the session keeps no trace of the pass and gives no token.
    if (!pupil.pass->syncJournal()) {
        return refusal(Refusal::Kind::NotKept, taker::text::JournalBroken);
    }
    // The pupil must be in pupils_ before giveToken() and tell(), which both find it by its index.
    pupils_.push_back(std::move(pupil));
    const std::size_t id = pupils_.size() - 1;
    Joined joined = giveToken(id, false, now);
    tell(SessionEvent::Joined, id);
    return joined;
}

// A token replaced by a later join is unknown here, just like an invented one.
std::optional<std::size_t> ClassSession::passOf(std::string_view token) const {
    if (token.empty()) {
        return std::nullopt;
    }
    const auto it = byToken_.find(std::string(token));
    if (it == byToken_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool ClassSession::csrfMatches(std::size_t pass, std::string_view csrf) const {
    const std::string& own = pupils_.at(pass).csrf;
    // A restored pass has an empty value until its pupil joins. It must match nothing, or an empty
    // string sent by a client would be accepted.
    if (own.empty() || csrf.size() != own.size()) {
        return false;
    }
    unsigned differ = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        differ |= static_cast<unsigned char>(own[i]) ^ static_cast<unsigned char>(csrf[i]);
    }
    return differ == 0;
}

// To be called when a pupil's device is heard from. The observer is told of the return alone, not
// of each sign of life.
void ClassSession::seen(std::size_t pass, Time now) {
    Pupil& pupil = pupils_.at(pass);
    pupil.lastSeen = now;
    if (!pupil.connected) {
        pupil.connected = true;
        tell(SessionEvent::Back, pass);
    }
}

void ClassSession::checkConnections(Time now) {
    for (std::size_t id = 0; id < pupils_.size(); ++id) {
        Pupil& pupil = pupils_[id];
        // Clearing connected makes the loss told once, until seen() or a new join sets it again.
        // Passes already handed in are left alone, as their silence is expected.
        if (pupil.connected && pupil.pass->stage() == taker::TestSession::Stage::Running &&
            now - pupil.lastSeen > rules_.silenceBeforeLost) {
            pupil.connected = false;
            tell(SessionEvent::Lost, id);
        }
    }
}

std::variant<QuestionView, Refusal> ClassSession::question(std::size_t pass,
                                                           std::size_t number) const {
    const Pupil& pupil = pupils_.at(pass);
    if (number < 1 || number > pupil.order.questions.size()) {
        return refusal(Refusal::Kind::NoQuestion, text::NoQuestion);
    }
    // Numbers from outside count from 1 in the order this pupil sees; q is the question's place in
    // the file. Texts and ticks are looked up by q.
    const std::size_t q = pupil.order.questions[number - 1];
    const QuestionRecord& record = test_.records[q];
    QuestionView view;
    view.number = number;
    view.text = ansiToUtf8(record.questionText().view());
    const auto& slots = pupil.order.proposals[q];
    for (std::size_t k = 0; k < slots.size(); ++k) {
        view.proposals.push_back(ansiToUtf8(record.proposalText(slots[k]).view()));
        // Ticks are stored by the proposal's place in the file but given back by the place shown:
        // with slots {3, 1}, a tick on proposal 3 is reported as 1.
        if (pupil.pass->isTicked(q, slots[k])) {
            view.ticked.push_back(static_cast<int>(k + 1));
        }
    }
    return view;
}

// Replaces all the ticks of the question, so an empty list clears them. The whole list is checked
// before setTicks(), and a bad entry leaves the former answer untouched.
std::optional<Refusal> ClassSession::answer(std::size_t pass, std::size_t number,
                                            const std::vector<int>& ticked) {
    Pupil& pupil = pupils_.at(pass);
    if (number < 1 || number > pupil.order.questions.size()) {
        return refusal(Refusal::Kind::NoQuestion, text::NoQuestion);
    }
    if (pupil.pass->stage() != taker::TestSession::Stage::Running) {
        return refusal(Refusal::Kind::HandedIn, text::HandedIn);
    }
    const std::size_t q = pupil.order.questions[number - 1];
    const auto& slots = pupil.order.proposals[q];
    std::uint8_t ticks = 0;
    for (const int k : ticked) {
        if (k < 1 || static_cast<std::size_t>(k) > slots.size()) {
            return refusal(Refusal::Kind::BadAnswer, text::BadAnswer);
        }
        // Turns the place shown into the proposal's own bit. With slots {3, 1, 2} and ticked {1,
        // 3}, place 1 is proposal 3 (bit value 4) and place 3 is proposal 2 (bit value 2), so
        // ticks ends at 6.
        const auto bit = static_cast<std::uint8_t>(1u << (slots[k - 1] - 1));
        // The same proposal given twice makes the whole answer refused.
        if ((ticks & bit) != 0) {
            return refusal(Refusal::Kind::BadAnswer, text::BadAnswer);
        }
        ticks = static_cast<std::uint8_t>(ticks | bit);
    }
    pupil.pass->setTicks(q, ticks);
    // Looked at after the change, because the write itself can break the journal. The observer
    // then hears nothing and the pupil gets a refusal.
    if (!pupil.pass->journalWorks()) {
        return refusal(Refusal::Kind::NotKept, taker::text::JournalBroken);
    }
    tell(SessionEvent::Answered, pass);
    return std::nullopt;
}

std::variant<int, Refusal> ClassSession::help(std::size_t pass) {
    Pupil& pupil = pupils_.at(pass);
    if (pupil.pass->stage() != taker::TestSession::Stage::Running) {
        return refusal(Refusal::Kind::HandedIn, text::HandedIn);
    }
    pupil.pass->callForHelp();
    if (!pupil.pass->journalWorks()) {
        return refusal(Refusal::Kind::NotKept, taker::text::JournalBroken);
    }
    tell(SessionEvent::Help, pass);
    return pupil.pass->pass().helpCalls;
}

std::variant<std::string, Refusal> ClassSession::handIn(std::size_t pass) {
    Pupil& pupil = pupils_.at(pass);
    // Read before handIn(), which changes the stage. A request sent twice thus gets the file name
    // again, but the observer is told once.
    const bool already = pupil.pass->stage() == taker::TestSession::Stage::HandedIn;
    const auto handIn = pupil.pass->handIn();
    if (!handIn.handedIn) {
        return refusal(Refusal::Kind::NotWritten, handIn.message);
    }
    if (!already) {
        tell(SessionEvent::HandedIn, pass);
    }
    return handIn.fileName;
}

PassState ClassSession::state(std::size_t pass) const {
    const auto& p = *pupils_.at(pass).pass;
    PassState state;
    state.questions = p.questionCount();
    state.answered =
        static_cast<std::size_t>(std::count_if(p.pass().answers.begin(), p.pass().answers.end(),
                                               [](std::uint8_t byte) { return byte != 0; }));
    state.helpCalls = p.pass().helpCalls;
    state.handedIn = p.stage() == taker::TestSession::Stage::HandedIn;
    state.file = p.pass().writtenFile.value_or(std::string());
    const auto& order = pupils_.at(pass).order.questions;
    // The list holds the numbers the pupil sees, not places in the file. With the order {2, 0, 1}
    // and only file question 0 answered, it is 1 and 3.
    for (std::size_t shown = 0; shown < order.size(); ++shown) {
        if (p.pass().answers[order[shown]] == 0) {
            state.withoutTick.push_back(shown + 1);
        }
    }
    return state;
}

PupilStatus ClassSession::statusOf(std::size_t id) const {
    PupilStatus status;
    status.id = id;
    // Names are kept in Windows-1252 and leave the session as UTF-8.
    status.name = ansiToUtf8(pupils_[id].pass->pass().pupilName);
    status.state = state(id);
    status.connected = pupils_[id].connected;
    return status;
}

std::vector<PupilStatus> ClassSession::pupils() const {
    std::vector<PupilStatus> all;
    for (std::size_t id = 0; id < pupils_.size(); ++id) {
        all.push_back(statusOf(id));
    }
    return all;
}

std::size_t ClassSession::passesInProgress() const {
    return static_cast<std::size_t>(
        std::count_if(pupils_.begin(), pupils_.end(), [](const auto& p) {
            return p.pass->stage() == taker::TestSession::Stage::Running;
        }));
}

// True as well when there is no pupil yet.
bool ClassSession::journalsWork() const {
    return std::all_of(pupils_.begin(), pupils_.end(),
                       [](const auto& p) { return p.pass->journalWorks(); });
}

} // namespace talora::session
