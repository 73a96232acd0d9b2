#pragma once
// The texts of the item figures, the same in every front end: each figure's
// name in the CSV, its name on screen and on paper, the line that tells a
// teacher what to look at, its value as a cell, and a question's warnings.

#include "marking/item_statistics.h"

#include <optional>
#include <string>
#include <vector>

namespace talora {

// Each figure's texts, in the order of the enums below (their columns' and
// rows' order in every front end).
struct FigureText {
    const char* csvName;
    const char* name;
    const char* explanation;
};
enum class QuestionFigure {
    Facility,
    StandardDeviation,
    IntendedWeight,
    EffectiveWeight,
    DiscriminationIndex,
    DiscriminativeEfficiency,
};
inline constexpr int QuestionFigureCount = 6;
enum class TestFigure {
    Mean,
    Median,
    StandardDeviation,
    Skewness,
    Kurtosis,
    InternalConsistency,
    ErrorRatio,
    StandardError,
};
inline constexpr int TestFigureCount = 8;
const FigureText& figureText(QuestionFigure figure);
const FigureText& figureText(TestFigure figure);
// The older share of the upper group less that of the lower one.
const FigureText& upperLowerGapText();

std::optional<double> figureValue(const ItemFigures& figures, QuestionFigure figure);
std::optional<double> figureValue(const TestFigures& figures, TestFigure figure);
// Every question figure is a percentage; of the test's, the consistency and
// the error ratio are, the mean, median, standard deviation and standard
// error are points, the skewness and kurtosis plain numbers.
bool isPercentage(TestFigure figure);

// Two decimals, a point, "0.00" for a value that rounds to 0 from below.
std::string figureNumberText(double value);
// "63.33" (CSV), empty when the figure is none.
std::string figureCsvCell(std::optional<double> value);
// "63.33 %" or "6.50"; "—" when none, "covariance négative" for the
// effective weight of a question whose covariance with the total is.
std::string figureShownCell(const ItemFigures& figures, QuestionFigure figure);
std::string figureShownCell(const TestFigures& figures, TestFigure figure);
// "+0.50": the upper-lower gap, signed.
std::string gapCell(double gap);
// The warnings of a question, one line each: a negative discrimination index
// (alone: it explains the others), else a low discriminative efficiency, a
// negative covariance with the total.
std::vector<std::string> itemWarnings(const ItemFigures& figures);

} // namespace talora
