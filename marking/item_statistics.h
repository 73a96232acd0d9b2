#pragma once
// Item analysis of a class from each sheet's mark of every question: per
// question its facility, spread, intended and effective weight,
// discrimination index and discriminative efficiency; for the whole test the
// figures of the sheets' totals and its internal consistency. Plain C++20: it
// knows nothing of files, scales or texts.
//
// Arithmetic is double throughout, in this order:
// - a sheet's total T is the sum of its marks in question order, and the rest
//   R of a question (T less the question's mark) the sum of the other
//   questions' marks in question order;
// - a mean is the first value plus the sum, in sheet order, of every value's
//   difference from the first, divided by s (the number of sheets): equal
//   values give their value exactly, so that a question every pupil got the
//   same mark for has a spread of exactly 0;
// - a variance or covariance is the sum of the products of the differences
//   from the means, divided by s - 1; that sum is taken without the means, as
//   (s x sum(a' b') - sum(a') x sum(b')) / s over the differences a', b' from
//   the first sheet's values, each sum in sheet order, so that it is exactly
//   0 where it should be for marks in halves or quarters of a point;
// - the third and fourth powers of the totals' differences from their mean
//   are summed in sheet order;
// - the figures are then formed as written on each field below.
// A figure whose formula would divide by zero, or that needs more sheets than
// the class has, is left empty.

#include <cstddef>
#include <optional>
#include <vector>

namespace talora {

struct QuestionMarks {
    int sheets = 0;
    // The most each question can give (M), in question order.
    std::vector<double> maxima;
    // One row of maxima.size() marks per sheet, one after the other.
    std::vector<double> marks;
};

struct ItemFigures {
    // 100 x mean(x) / M; from 1 sheet.
    std::optional<double> facility;
    // 100 x sd(x) / M; from 2 sheets.
    std::optional<double> standardDeviation;
    // 100 x M / (sum of every question's M); whatever the number of sheets.
    std::optional<double> intendedWeight;
    // 100 x sqrt(cov(x, T)) / (sum of sqrt(cov(x', T)) over the questions
    // whose covariance is not negative); from 2 sheets; empty, with
    // negativeCovariance set, for a negative covariance.
    std::optional<double> effectiveWeight;
    bool negativeCovariance = false;
    // 100 x cov(x, R) / sqrt(var(x) x var(R)); from 2 sheets, empty when
    // either variance is 0.
    std::optional<double> discriminationIndex;
    // 100 x cov(x, R) / covmax, covmax being the covariance of x and R each
    // sorted ascending and paired rank by rank; from 2 sheets, empty when
    // covmax is 0.
    std::optional<double> discriminativeEfficiency;

    // The pupils who did well on the rest did worse on this question: its
    // key is likely wrong.
    [[nodiscard]] bool negativeDiscrimination() const {
        return discriminationIndex && *discriminationIndex < 0;
    }
    // The question separates the pupils poorly.
    [[nodiscard]] bool lowEfficiency() const {
        return discriminativeEfficiency && *discriminativeEfficiency < LowEfficiency;
    }
    static constexpr double LowEfficiency = 15;
};

// The sheets' totals T, with the k-statistics m_r = sum((T - mean)^r) / s,
// k2 = s m2 / (s - 1), k3 = s^2 m3 / ((s - 1)(s - 2)),
// k4 = s^2 ((s + 1) m4 - 3 (s - 1) m2^2) / ((s - 1)(s - 2)(s - 3)).
struct TestFigures {
    std::optional<double> mean;              // from 1 sheet
    std::optional<double> median;            // from 1 sheet; two middle ones: their mean
    std::optional<double> standardDeviation; // sqrt(k2), from 2 sheets
    std::optional<double> skewness;          // k3 / k2^1.5, from 3 sheets, k2 not 0
    std::optional<double> kurtosis;          // k4 / k2^2, from 4 sheets, k2 not 0
    // 100 p / (p - 1) x (1 - sum of the questions' var(x) / k2), p the number
    // of questions; from 3 sheets and 2 questions, k2 not 0.
    std::optional<double> internalConsistency;
    // 100 x sqrt(1 - internalConsistency / 100), with it.
    std::optional<double> errorRatio;
    // errorRatio x standardDeviation / 100, with it.
    std::optional<double> standardError;
};

struct ItemStatistics {
    std::vector<ItemFigures> questions;
    TestFigures test;
};

ItemStatistics computeItemStatistics(const QuestionMarks& marks);

} // namespace talora
