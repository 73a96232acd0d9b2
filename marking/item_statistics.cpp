#include "marking/item_statistics.h"

#include <algorithm>
#include <cmath>

namespace talora {
namespace {

// The values of one column: values[i] for sheet i.
using Column = std::vector<double>;

double meanOf(const Column& values) {
    const double first = values.front();
    double sum = 0;
    for (const double v : values) {
        sum += v - first;
    }
    return first + sum / static_cast<double>(values.size());
}

// The sum of the products of the differences from the means,
// sum((a - mean a)(b - mean b)), taken as
// (s x sum(a' b') - sum(a') x sum(b')) / s with a' = a - a[0] and
// b' = b - b[0], each sum in sheet order: no mean, whose division by s is
// rarely exact, enters it, so that marks in halves or quarters of a point give
// an exact 0 where the sum is 0 (a covariance of 0 is never "negative").
double productSum(const Column& a, const Column& b) {
    const double a0 = a.front();
    const double b0 = b.front();
    double sumA = 0, sumB = 0, sumAB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double da = a[i] - a0;
        const double db = b[i] - b0;
        sumA += da;
        sumB += db;
        sumAB += da * db;
    }
    const auto s = static_cast<double>(a.size());
    return (s * sumAB - sumA * sumB) / s;
}

// sum((v - mean)^2), never below 0 (the difference of two sums of marks that
// are not binary fractions may round a hair under it).
double squareSum(const Column& values) {
    return std::max(0.0, productSum(values, values));
}

// The sum of (v - mean)^power, each power by repeated products.
double powerSum(const Column& values, double mean, int power) {
    double sum = 0;
    for (const double v : values) {
        const double d = v - mean;
        double term = d;
        for (int r = 1; r < power; ++r) {
            term *= d;
        }
        sum += term;
    }
    return sum;
}

double medianOf(Column values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::optional<double> ratio(double numerator, double denominator) {
    if (denominator == 0) {
        return std::nullopt;
    }
    return numerator / denominator;
}

// What one question needs of the class, from two sheets on.
struct Spread {
    double variance = 0;     // var(x)
    double withTotal = 0;    // cov(x, T)
    double withRest = 0;     // cov(x, R)
    double restVariance = 0; // var(R)
    double withRestMax = 0;  // covmax
};

Spread spreadOf(const Column& x, const Column& rest, const Column& total) {
    const auto s = static_cast<double>(x.size());
    Spread spread;
    spread.variance = squareSum(x) / (s - 1);
    spread.withTotal = productSum(x, total) / (s - 1);
    spread.withRest = productSum(x, rest) / (s - 1);
    spread.restVariance = squareSum(rest) / (s - 1);
    Column sortedX = x;
    Column sortedRest = rest;
    std::sort(sortedX.begin(), sortedX.end());
    std::sort(sortedRest.begin(), sortedRest.end());
    spread.withRestMax = productSum(sortedX, sortedRest) / (s - 1);
    return spread;
}

// The rest of question j on every sheet: the sum of the other questions'
// marks in question order, which is T - x without its rounding (the rest of
// a question whose other marks are all equal does not vary at all).
Column restOf(const std::vector<Column>& columns, std::size_t j, std::size_t sheets) {
    Column rest(sheets, 0.0);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k == j) {
            continue;
        }
        for (std::size_t i = 0; i < sheets; ++i) {
            rest[i] += columns[k][i];
        }
    }
    return rest;
}

TestFigures testFiguresOf(const Column& total, double sumOfVariances, std::size_t questions) {
    TestFigures test;
    if (total.empty()) {
        return test;
    }
    const auto s = static_cast<double>(total.size());
    const double mean = meanOf(total);
    test.mean = mean;
    test.median = medianOf(total);
    if (total.size() < 2) {
        return test;
    }
    const double m2 = squareSum(total) / s;
    const double k2 = s * m2 / (s - 1);
    test.standardDeviation = std::sqrt(k2);
    if (total.size() < 3 || k2 == 0) {
        return test;
    }
    const double m3 = powerSum(total, mean, 3) / s;
    const double k3 = s * s * m3 / ((s - 1) * (s - 2));
    test.skewness = k3 / std::pow(k2, 1.5);
    if (total.size() > 3) {
        const double m4 = powerSum(total, mean, 4) / s;
        const double k4 =
            s * s * ((s + 1) * m4 - 3 * (s - 1) * m2 * m2) / ((s - 1) * (s - 2) * (s - 3));
        test.kurtosis = k4 / (k2 * k2);
    }
    if (questions > 1) {
        const auto p = static_cast<double>(questions);
        const double cic = (100 * p / (p - 1)) * (1 - sumOfVariances / k2);
        test.internalConsistency = cic;
        // The consistency cannot pass 100: a radicand below 0 is rounding.
        test.errorRatio = 100 * std::sqrt(std::max(0.0, 1 - cic / 100));
        test.standardError = *test.errorRatio * *test.standardDeviation / 100;
    }
    return test;
}

} // namespace

ItemStatistics computeItemStatistics(const QuestionMarks& marks) {
    const std::size_t p = marks.maxima.size();
    const auto s = static_cast<std::size_t>(std::max(marks.sheets, 0));
    ItemStatistics result;
    result.questions.resize(p);

    std::vector<Column> columns(p, Column(s));
    Column total(s, 0.0);
    for (std::size_t i = 0; i < s; ++i) {
        for (std::size_t j = 0; j < p; ++j) {
            const double x = marks.marks[i * p + j];
            columns[j][i] = x;
            total[i] += x;
        }
    }
    double sumOfMaxima = 0;
    for (const double m : marks.maxima) {
        sumOfMaxima += m;
    }

    std::vector<Spread> spreads(p);
    double sumOfVariances = 0;
    double sumOfRoots = 0;
    for (std::size_t j = 0; j < p; ++j) {
        ItemFigures& f = result.questions[j];
        const double maximum = marks.maxima[j];
        if (const auto w = ratio(maximum, sumOfMaxima)) {
            f.intendedWeight = 100 * *w;
        }
        if (s == 0) {
            continue;
        }
        const double meanX = meanOf(columns[j]);
        if (const auto facility = ratio(meanX, maximum)) {
            f.facility = 100 * *facility;
        }
        if (s < 2) {
            continue;
        }
        const Spread& spread = spreads[j] = spreadOf(columns[j], restOf(columns, j, s), total);
        sumOfVariances += spread.variance;
        if (const auto sd = ratio(std::sqrt(spread.variance), maximum)) {
            f.standardDeviation = 100 * *sd;
        }
        f.negativeCovariance = spread.withTotal < 0;
        if (!f.negativeCovariance) {
            sumOfRoots += std::sqrt(spread.withTotal);
        }
        if (const auto index =
                ratio(spread.withRest, std::sqrt(spread.variance * spread.restVariance))) {
            f.discriminationIndex = 100 * *index;
        }
        if (const auto efficiency = ratio(spread.withRest, spread.withRestMax)) {
            f.discriminativeEfficiency = 100 * *efficiency;
        }
    }
    if (s >= 2) {
        for (std::size_t j = 0; j < p; ++j) {
            ItemFigures& f = result.questions[j];
            if (f.negativeCovariance) {
                continue;
            }
            if (const auto w = ratio(std::sqrt(spreads[j].withTotal), sumOfRoots)) {
                f.effectiveWeight = 100 * *w;
            }
        }
    }
    result.test = testFiguresOf(total, sumOfVariances, p);
    return result;
}

} // namespace talora
