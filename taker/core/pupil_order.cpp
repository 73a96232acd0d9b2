/*
 * Builds the order in which questions and proposals are shown. fileOrder gives the base that the
 * other two start from: shuffledOrder permutes it with numbers from a RandomSource, and orderOf
 * lays a journal's saved order over it. The proposal lists stay indexed by the question's place in
 * the file, so moving a question does not move its list.
 */
#include "pupil_order.h"

#include "test_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/random.h>

namespace talora::taker {

std::uint64_t HostRandom::next() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        // getrandom may give fewer bytes than asked, so the loop goes on until all eight are
        // filled.
        const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::abort(); // no secret can be made without the kernel's random numbers
        }
        got += static_cast<std::size_t>(n);
    }
    return value;
}

std::uint64_t randomBelow(RandomSource& random, std::uint64_t bound) {
    // Numbers past the last whole multiple of bound are drawn again.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    // With bound 10 the limit is 18446744073709551610, so each remainder from 0 to 9 has as many
    // values below it.
    for (;;) {
        const std::uint64_t value = random.next();
        if (value < limit) {
            return value % bound;
        }
    }
}

namespace {

template <typename T> void shuffle(std::vector<T>& items, RandomSource& random) {
    for (std::size_t i = items.size(); i > 1; --i) {
        // j may be i - 1 itself: an item must be able to stay where it is for every order to be
        // possible.
        const auto j = static_cast<std::size_t>(randomBelow(random, i));
        std::swap(items[i - 1], items[j]);
    }
}

} // namespace

PupilOrder fileOrder(const std::vector<QuestionRecord>& records) {
    PupilOrder order;
    for (std::size_t q = 0; q < records.size(); ++q) {
        order.questions.push_back(q);
        order.proposals.push_back(shownProposals(records[q]));
    }
    return order;
}

PupilOrder shuffledOrder(const std::vector<QuestionRecord>& records, RandomSource& random) {
    PupilOrder order = fileOrder(records);
    shuffle(order.questions, random);
    for (auto& slots : order.proposals) {
        shuffle(slots, random);
    }
    return order;
}

PupilOrder orderOf(const JournaledPass& pass, const std::vector<QuestionRecord>& records) {
    PupilOrder order = fileOrder(records);
    if (pass.questionOrder.size() == records.size()) {
        order.questions = pass.questionOrder;
    }
    for (std::size_t q = 0; q < records.size() && q < pass.proposalOrders.size(); ++q) {
        auto own = pass.proposalOrders[q];
        auto sorted = own;
        std::sort(sorted.begin(), sorted.end());
        // fileOrder lists slots in ascending order, so {3, 1, 2} sorted matches {1, 2, 3}; a
        // missing, repeated or blank slot does not match.
        if (sorted == order.proposals[q]) { // the same slots, another order
            order.proposals[q] = std::move(own);
        }
    }
    return order;
}

} // namespace talora::taker
