// The item figures against values worked out by hand on classes of a few
// sheets (the cases with no figure among them), and against a plain reading
// of the formulas on generated classes; then the cells that show them.
#include "item_figure_texts.h"
#include "marking/item_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace talora;

namespace {

using Figure = std::optional<double>;
constexpr Figure None = std::nullopt;

QuestionMarks classOf(std::vector<double> maxima, const std::vector<std::vector<double>>& sheets) {
    QuestionMarks marks;
    marks.sheets = static_cast<int>(sheets.size());
    marks.maxima = std::move(maxima);
    for (const auto& row : sheets) {
        marks.marks.insert(marks.marks.end(), row.begin(), row.end());
    }
    return marks;
}

void expectFigure(const Figure& got, const Figure& want, const std::string& what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-9 * std::max(1.0, std::fabs(*want))) << what;
    }
}

struct Item {
    Figure facility, sd, intended, effective;
    bool negativeCovariance;
    Figure index, efficiency;
};
struct Test {
    Figure mean, median, sd, skewness, kurtosis, cic, errorRatio, standardError;
};
struct HandCase {
    const char* name;
    QuestionMarks marks;
    std::vector<Item> items;
    Test test;
};

const double third = 1.0 / 3;
const double root3 = std::sqrt(3.0);

// Each worked out on paper; the comments give the steps that matter.
std::vector<HandCase> handCases() {
    return {
        // x1 = 1 0 1, x2 = 2 1 0, T = 3 1 1. var 1/3 and 1, cov(x, T) 1/3
        // and 1; the rest of one is the other, and cov(x1, x2) = 0: no
        // discrimination, and an efficiency of 0 against a covmax of 1/2.
        // k2 = 4/3, k3 = 8/3, skewness sqrt(3); CIC 200 (1 - (4/3) / (4/3)) = 0.
        {"three sheets, uncorrelated questions",
         classOf({1, 2}, {{1, 2}, {0, 1}, {1, 0}}),
         {{200.0 / 3, 100 * std::sqrt(third), 100.0 / 3,
           100 * std::sqrt(third) / (std::sqrt(third) + 1), false, 0.0, 0.0},
          {50.0, 50.0, 200.0 / 3, 100 / (std::sqrt(third) + 1), false, 0.0, 0.0}},
         {5.0 / 3, 1.0, std::sqrt(4.0 / 3), root3, None, 0.0, 100.0, std::sqrt(4.0 / 3)}},
        // x1 = 1 1 0 0, x2 = 0 0 2 2, T = 1 1 2 2: cov(x1, T) = -1/3 < 0, no
        // effective weight for it, the whole of it for x2; each question's
        // rest is the other, perfectly against it: -100 both ways.
        // k2 = 1/3, m3 = 0, k4 = -2/3, kurtosis -6; CIC 200 (1 - 5) = -800,
        // error ratio 100 sqrt(9) = 300.
        {"four sheets, a question against the rest",
         classOf({1, 2}, {{1, 0}, {1, 0}, {0, 2}, {0, 2}}),
         {{50.0, 100 * std::sqrt(third), 100.0 / 3, None, true, -100.0, -100.0},
          {50.0, 50 * std::sqrt(4 * third), 200.0 / 3, 100.0, false, -100.0, -100.0}},
         {1.5, 1.5, std::sqrt(third), 0.0, -6.0, -800.0, 300.0, 3 * std::sqrt(third)}},
        // Question 1 gives every pupil 0.1: no spread, an effective weight of
        // 0, no index (its variance is 0), no efficiency (covmax is 0); and
        // question 2's rest does not vary either. 0.1 is not a binary number:
        // the figures must still see the marks as equal.
        {"three sheets, one question the same for all",
         classOf({0.1, 2}, {{0.1, 0}, {0.1, 1}, {0.1, 2}}),
         {{100.0, 0.0, 100 * 0.1 / 2.1, 0.0, false, None, None},
          {50.0, 50.0, 100 * 2 / 2.1, 100.0, false, None, None}},
         {1.1, 1.1, 1.0, 0.0, None, 0.0, 100.0, 1.0}},
        // Two sheets: every spread figure, but no skewness and no consistency
        // (s > 2); x1 = 1 0, x2 = 1 0: cov 1/2 each.
        {"two sheets",
         classOf({1, 1}, {{1, 1}, {0, 0}}),
         {{50.0, 100 * std::sqrt(0.5), 50.0, 50.0, false, 100.0, 100.0},
          {50.0, 100 * std::sqrt(0.5), 50.0, 50.0, false, 100.0, 100.0}},
         {1.0, 1.0, std::sqrt(2.0), None, None, None, None, None}},
        // One sheet: its facility and the intended weight, nothing that needs a
        // spread; a question with no maximum has no facility.
        {"one sheet",
         classOf({2, 0}, {{1, -1}}),
         {{50.0, None, 100.0, None, false, None, None}, {None, None, 0.0, None, false, None, None}},
         {0.0, 0.0, None, None, None, None, None, None}},
        // No sheet: the intended weight alone.
        {"no sheet",
         classOf({1, 3}, {}),
         {{None, None, 25.0, None, false, None, None}, {None, None, 75.0, None, false, None, None}},
         {None, None, None, None, None, None, None, None}},
        // One question: its rest is always 0, so no index; no consistency
        // with a single question. Totals 0 1 1 1: k2 = 1/4, m3 = -3/32,
        // k3 = -1/4, skewness -1/4 / (1/8) = -2; k4 = 1/4, kurtosis 4.
        {"one question",
         classOf({1}, {{0}, {1}, {1}, {1}}),
         {{75.0, 50.0, 100.0, 100.0, false, None, None}},
         {0.75, 1.0, 0.5, -2.0, 4.0, None, None, None}},
        // Every total the same: every cov(x, T) is 0, so there is no sum to
        // weigh against; k2 = 0, no skewness and no consistency, an sd of 0.
        // cov(x1, x2) = -1/3 with variances of 1/3: -100; covmax = 1/6, so
        // the efficiency is -200.
        {"every total the same",
         classOf({1, 1}, {{1, 0}, {0, 1}, {1, 0}}),
         {{200.0 / 3, 100 * std::sqrt(third), 50.0, None, false, -100.0, -200.0},
          {100.0 / 3, 100 * std::sqrt(third), 50.0, None, false, -100.0, -200.0}},
         {1.0, 1.0, 0.0, None, None, None, None, None}},
    };
}

} // namespace

TEST(ItemStatistics, SmallClassesWorkedOutByHand) {
    for (const HandCase& c : handCases()) {
        SCOPED_TRACE(c.name);
        const ItemStatistics got = computeItemStatistics(c.marks);
        ASSERT_EQ(got.questions.size(), c.items.size());
        for (std::size_t j = 0; j < c.items.size(); ++j) {
            const ItemFigures& f = got.questions[j];
            const Item& want = c.items[j];
            const std::string q = "question " + std::to_string(j + 1);
            expectFigure(f.facility, want.facility, q + " facility");
            expectFigure(f.standardDeviation, want.sd, q + " sd");
            expectFigure(f.intendedWeight, want.intended, q + " intended weight");
            expectFigure(f.effectiveWeight, want.effective, q + " effective weight");
            EXPECT_EQ(f.negativeCovariance, want.negativeCovariance) << q;
            expectFigure(f.discriminationIndex, want.index, q + " discrimination index");
            expectFigure(f.discriminativeEfficiency, want.efficiency, q + " efficiency");
        }
        const TestFigures& t = got.test;
        expectFigure(t.mean, c.test.mean, "mean");
        expectFigure(t.median, c.test.median, "median");
        expectFigure(t.standardDeviation, c.test.sd, "sd");
        expectFigure(t.skewness, c.test.skewness, "skewness");
        expectFigure(t.kurtosis, c.test.kurtosis, "kurtosis");
        expectFigure(t.internalConsistency, c.test.cic, "consistency");
        expectFigure(t.errorRatio, c.test.errorRatio, "error ratio");
        expectFigure(t.standardError, c.test.standardError, "standard error");
    }
}

TEST(ItemStatistics, WarningsFollowTheFigures) {
    const ItemStatistics s = computeItemStatistics(handCases()[1].marks);
    EXPECT_TRUE(s.questions[0].negativeDiscrimination());
    EXPECT_TRUE(s.questions[0].lowEfficiency());
    // An efficiency of exactly 0 is under 15; none is no warning.
    const ItemStatistics flat = computeItemStatistics(handCases()[0].marks);
    EXPECT_TRUE(flat.questions[0].lowEfficiency());
    EXPECT_FALSE(flat.questions[0].negativeDiscrimination());
    const ItemStatistics same = computeItemStatistics(handCases()[2].marks);
    EXPECT_FALSE(same.questions[0].lowEfficiency());
    EXPECT_FALSE(same.questions[0].negativeDiscrimination());
}

namespace {

// The formulas read plainly, in exact arithmetic: the generated marks are
// quarters of a point, taken here as whole numbers of quarters; R is T - x;
// every mean, variance and covariance is kept as a fraction of whole numbers
// until the figure is formed.
using Whole = long long;
using Quarters = std::vector<Whole>;

Whole sum(const Quarters& v) {
    Whole total = 0;
    for (Whole x : v) {
        total += x;
    }
    return total;
}

// cov(a, b) in points: (s sum(ab) - sum(a) sum(b)) / (s (s - 1)), over 16.
struct Covariance {
    Whole numerator; // of s (s - 1) x 16
    long double value;
};
Covariance cov(const Quarters& a, const Quarters& b) {
    const Whole s = static_cast<Whole>(a.size());
    Whole ab = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
    }
    const Whole n = s * ab - sum(a) * sum(b);
    return {n, static_cast<long double>(n) / (16.0L * s * (s - 1))};
}

struct Plain {
    std::vector<Item> items;
    Test test;
};

Figure figure(long double value) {
    return static_cast<double>(value);
}

Plain plainFigures(const QuestionMarks& m) {
    const std::size_t p = m.maxima.size();
    const std::size_t s = static_cast<std::size_t>(m.sheets);
    const auto quarters = [](double v) {
        EXPECT_EQ(v * 4, std::round(v * 4));
        return static_cast<Whole>(std::llround(v * 4));
    };
    std::vector<Quarters> x(p, Quarters(s));
    Quarters total(s, 0);
    for (std::size_t i = 0; i < s; ++i) {
        for (std::size_t j = 0; j < p; ++j) {
            x[j][i] = quarters(m.marks[i * p + j]);
            total[i] += x[j][i];
        }
    }
    Whole sumM = 0;
    for (double v : m.maxima) {
        sumM += quarters(v);
    }
    Plain out;
    long double roots = 0;
    for (std::size_t j = 0; j < p && s >= 2; ++j) {
        const Covariance c = cov(x[j], total);
        if (c.numerator >= 0) {
            roots += std::sqrt(c.value);
        }
    }
    long double sumVar = 0;
    for (std::size_t j = 0; j < p; ++j) {
        const Whole M = quarters(m.maxima[j]);
        Item item{};
        if (sumM != 0) {
            item.intended = figure(100.0L * M / sumM);
        }
        if (s >= 1 && M != 0) {
            item.facility = figure(100.0L * sum(x[j]) / (static_cast<long double>(s) * M));
        }
        if (s >= 2) {
            Quarters rest(s);
            for (std::size_t i = 0; i < s; ++i) {
                rest[i] = total[i] - x[j][i];
            }
            const Covariance var = cov(x[j], x[j]);
            sumVar += var.value;
            if (M != 0) {
                item.sd = figure(100 * std::sqrt(var.value) / (M / 4.0L));
            }
            const Covariance c = cov(x[j], total);
            item.negativeCovariance = c.numerator < 0;
            if (c.numerator >= 0 && roots != 0) {
                item.effective = figure(100 * std::sqrt(c.value) / roots);
            }
            const Covariance restVar = cov(rest, rest);
            const Covariance withRest = cov(x[j], rest);
            if (var.numerator != 0 && restVar.numerator != 0) {
                item.index = figure(100 * withRest.value / std::sqrt(var.value * restVar.value));
            }
            Quarters sx = x[j], sr = rest;
            std::sort(sx.begin(), sx.end());
            std::sort(sr.begin(), sr.end());
            const Covariance most = cov(sx, sr);
            if (most.numerator != 0) {
                item.efficiency = figure(100 * withRest.value / most.value);
            }
        }
        out.items.push_back(item);
    }
    if (s >= 1) {
        out.test.mean = figure(sum(total) / (4.0L * s));
        Quarters sorted = total;
        std::sort(sorted.begin(), sorted.end());
        out.test.median =
            figure((s % 2 ? 2 * sorted[s / 2] : sorted[s / 2 - 1] + sorted[s / 2]) / 8.0L);
    }
    if (s >= 2) {
        const long double n = static_cast<long double>(s);
        const Covariance k2 = cov(total, total);
        out.test.sd = figure(std::sqrt(k2.value));
        // m_r = sum((T - mean)^r) / s, with T - mean = (s T - sum T) / (4 s).
        Whole p2 = 0, p3 = 0, p4 = 0;
        for (Whole t : total) {
            const Whole d = static_cast<Whole>(s) * t - sum(total);
            p2 += d * d;
            p3 += d * d * d;
            p4 += d * d * d * d;
        }
        const long double unit = 4 * n;
        const long double m2 = p2 / std::pow(unit, 2) / n;
        const long double m3 = p3 / std::pow(unit, 3) / n;
        const long double m4 = p4 / std::pow(unit, 4) / n;
        if (s > 2 && k2.numerator != 0) {
            out.test.skewness = figure(n * n * m3 / ((n - 1) * (n - 2)) / std::pow(k2.value, 1.5L));
            if (s > 3) {
                const long double k4 =
                    n * n * ((n + 1) * m4 - 3 * (n - 1) * m2 * m2) / ((n - 1) * (n - 2) * (n - 3));
                out.test.kurtosis = figure(k4 / (k2.value * k2.value));
            }
            if (p > 1) {
                const long double cic = 100.0L * p / (p - 1) * (1 - sumVar / k2.value);
                out.test.cic = figure(cic);
                out.test.errorRatio = figure(100 * std::sqrt(1 - cic / 100));
                out.test.standardError = figure(*out.test.errorRatio * std::sqrt(k2.value) / 100);
            }
        }
    }
    return out;
}

} // namespace

// Marks as a grading scale gives them (small counts times binary
// coefficients), so that equal marks are equal in both readings; classes of
// 0 to 12 sheets meet every case with no figure now and then.
TEST(ItemStatistics, GeneratedClassesAgreeWithThePlainFormulas) {
    std::mt19937 random(27);
    const double coefficients[] = {1, 0.5, 0, -1, -0.25, 2};
    for (int round = 0; round < 3000; ++round) {
        const int p = std::uniform_int_distribution<int>(1, 6)(random);
        const int s = std::uniform_int_distribution<int>(0, 12)(random);
        const double good = coefficients[round % 3 == 0 ? 5 : 0];
        const double bad = coefficients[std::uniform_int_distribution<int>(1, 4)(random)];
        QuestionMarks m;
        m.sheets = s;
        std::vector<int> correct(static_cast<std::size_t>(p));
        for (int j = 0; j < p; ++j) {
            correct[static_cast<std::size_t>(j)] = std::uniform_int_distribution<int>(0, 3)(random);
            m.maxima.push_back(correct[static_cast<std::size_t>(j)] * good);
        }
        for (int i = 0; i < s; ++i) {
            for (int j = 0; j < p; ++j) {
                const int c = correct[static_cast<std::size_t>(j)];
                const int g = std::uniform_int_distribution<int>(0, c)(random);
                const int b = std::uniform_int_distribution<int>(0, 2)(random);
                m.marks.push_back(g * good + b * bad);
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const ItemStatistics got = computeItemStatistics(m);
        const Plain want = plainFigures(m);
        for (std::size_t j = 0; j < want.items.size(); ++j) {
            const ItemFigures& f = got.questions[j];
            const Item& w = want.items[j];
            expectFigure(f.facility, w.facility, "facility");
            expectFigure(f.standardDeviation, w.sd, "sd");
            expectFigure(f.intendedWeight, w.intended, "intended weight");
            expectFigure(f.effectiveWeight, w.effective, "effective weight");
            EXPECT_EQ(f.negativeCovariance, w.negativeCovariance);
            expectFigure(f.discriminationIndex, w.index, "index");
            expectFigure(f.discriminativeEfficiency, w.efficiency, "efficiency");
        }
        const TestFigures& t = got.test;
        expectFigure(t.mean, want.test.mean, "mean");
        expectFigure(t.median, want.test.median, "median");
        expectFigure(t.standardDeviation, want.test.sd, "test sd");
        expectFigure(t.skewness, want.test.skewness, "skewness");
        expectFigure(t.kurtosis, want.test.kurtosis, "kurtosis");
        expectFigure(t.internalConsistency, want.test.cic, "consistency");
        expectFigure(t.errorRatio, want.test.errorRatio, "error ratio");
        expectFigure(t.standardError, want.test.standardError, "standard error");
        if (HasFailure()) {
            break;
        }
    }
}

// The cells every front end shows: two decimals with a point whatever the
// locale, a dash or an empty CSV cell for no figure, the negative covariance
// said, and a value that rounds to 0 from below never shown "-0.00".
TEST(ItemFigureTexts, CellsOfFiguresAndOfNone) {
    ItemFigures item;
    item.facility = 63.333333;
    item.discriminationIndex = -1e-17;
    item.negativeCovariance = true;
    TestFigures test;
    test.mean = 6.5;
    test.internalConsistency = 74.305;
    test.skewness = -0.004;
    struct Case {
        std::string got, want;
    } cases[] = {
        {figureCsvCell(item.facility), "63.33"},
        {figureCsvCell(item.discriminationIndex), "0.00"},
        {figureCsvCell(item.standardDeviation), ""},
        {figureShownCell(item, QuestionFigure::Facility), "63.33 %"},
        {figureShownCell(item, QuestionFigure::StandardDeviation), "—"},
        {figureShownCell(item, QuestionFigure::EffectiveWeight), "covariance négative"},
        {figureShownCell(item, QuestionFigure::DiscriminationIndex), "0.00 %"},
        {figureShownCell(test, TestFigure::Mean), "6.50"},
        {figureShownCell(test, TestFigure::InternalConsistency), "74.31 %"},
        {figureShownCell(test, TestFigure::Skewness), "0.00"},
        {figureShownCell(test, TestFigure::Kurtosis), "—"},
        {gapCell(0.5), "+0.50"},
        {gapCell(-0.25), "-0.25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
    // A negative index is the one warning, whatever else goes with it.
    ItemFigures wrongKey;
    wrongKey.discriminationIndex = -20;
    wrongKey.discriminativeEfficiency = -30;
    wrongKey.negativeCovariance = true;
    EXPECT_EQ(itemWarnings(wrongKey),
              (std::vector<std::string>{
                  "indice de discrimination négatif : vérifier la clé de la question"}));
    ItemFigures weak;
    weak.discriminationIndex = 10;
    weak.discriminativeEfficiency = 14.99;
    EXPECT_EQ(itemWarnings(weak).size(), 1u);
    weak.discriminativeEfficiency = 15;
    EXPECT_TRUE(itemWarnings(weak).empty());
}
