#pragma once
// The order in which a pupil sees the questions and, within each question,
// the proposals: the file's own, or one drawn for that pupil alone. Only
// what is shown moves: the answers stay in the file's order, so the answer
// file is the same whatever the order.

#include "journal.h"
#include "questionnaire_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talora::taker {

// Where random numbers come from: the host's (getrandom) or a test's.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::uint64_t next() = 0;
};

// The kernel's random numbers, good enough for secrets.
class HostRandom final : public RandomSource {
public:
    std::uint64_t next() override;
};

// A number from 0 to bound - 1, every one as likely (bound > 0).
std::uint64_t randomBelow(RandomSource& random, std::uint64_t bound);

struct PupilOrder {
    std::vector<std::size_t> questions;      // from 0, in the order shown
    std::vector<std::vector<int>> proposals; // per question of the file: slots as shown
};

// The file's order: every question, and each question's shown proposals.
PupilOrder fileOrder(const std::vector<QuestionRecord>& records);
// An order of the pupil's own, drawn from random.
PupilOrder shuffledOrder(const std::vector<QuestionRecord>& records, RandomSource& random);
// The order a journaled pass shows: its own where the journal holds one that
// fits the questionnaire, the file's elsewhere.
PupilOrder orderOf(const JournaledPass& pass, const std::vector<QuestionRecord>& records);

} // namespace talora::taker
