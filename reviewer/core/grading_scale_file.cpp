/*
 * Finds a questionnaire's grading scale file and parses its first line into coefficients. One
 * reader reports trouble through the context's boxes and still returns a usable scale, keeping
 * defaults for what it could not read; the quiet one runs the same parsing behind boxes that show
 * nothing.
 */
#include "grading_scale_file.h"

#include "dos_text_reader.h"
#include "messages.h"
#include "paths.h"

namespace talora {

ShortString gradingScaleFileOf(std::string_view questionnairePath) {
    return ShortString(existingSpelling(gradingScalePath(questionnairePath).view()));
}

GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context) {
    GradingScale scale;
    auto file = context.files.openForReading(path.str());
    if (!file) {
        ShowApplicationError(context, text::ScaleUnreadable);
        return scale;
    }
    DosTextReader reader(*file);
    const ShortString line = reader.readLine().text; // a failed read keeps what was read
    file->close();

    const auto fields = scaleFields(line.view());
    // The line gives its fields in this order, forgotten before bad. One that does not parse
    // leaves its default in place, and those after it are still read.
    Real48* targets[4] = {&scale.coefGood, &scale.coefForgotten, &scale.coefBad, &scale.coefHelp};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (const auto value = parseCoefficient(fields[i])) {
            *targets[i] = *value;
        } else {
            ShowNoticeBox(context, text::ScaleFieldBad);
        }
    }
    return scale;
}

namespace {
class NoBoxes final : public MessageBoxes {
public:
    void show(const MessageBoxRequest&) override {}
};
} // namespace

std::optional<GradingScale> ReadGradingScaleQuietly(std::string_view questionnairePath,
                                                    FileSystem& files) {
    const ShortString path = gradingScaleFileOf(questionnairePath);
    // Opened only to tell a missing file from a present one: ReadGradingScale returns a default
    // scale in both cases.
    auto file = files.openForReading(path.str());
    if (!file) {
        return std::nullopt;
    }
    file->close();
    NoBoxes silent;
    return ReadGradingScale(path, ReviewContext{silent, files});
}

} // namespace talora
