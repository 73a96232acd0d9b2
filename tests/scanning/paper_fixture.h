#pragma once
// A small questionnaire and its answer sheets rendered as scans, for the
// tests of the paper loop. Needs a QGuiApplication (the sheets are drawn
// with fonts).

#include "sample_class.h"
#include "scan_reader.h"
#include "sheet_code.h"
#include "sheet_layout.h"
#include "synthetic_scans.h"
#include "temp_folder.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace talora::testing {

// Six questions: 4, 3, 8 and 2 proposals, one whose proposals 1, 3 and 6
// alone are written (the pupil sees them as 1, 2 and 3), and one of 5.
std::vector<samples::Question> paperQuestions();
std::vector<QuestionRecord> recordsOf(const std::vector<samples::Question>& questions);

// The sheet of that code, rendered from its PDF at dpi as a grey page.
cv::Mat renderedSheet(const scanning::SheetLayout& layout, const scanning::SheetCode& code,
                      double dpi, scanning::Paper paper = scanning::Paper::A4);

inline constexpr double RenderDpi = 200;

} // namespace talora::testing
