/*
 * Finds and reads the grading scale beside a questionnaire. Only the file's first line is used;
 * its fields are parsed one by one, so a bad field does not spoil the others. The reading that
 * shows messages does the work, and the quiet one passes it a box object that shows nothing.
 */
#include "marking/grading_scale_file.h"

#include "dos_text_reader.h"
#include "marking/messages.h"
#include "paths.h"

namespace talora {

ShortString gradingScaleFileOf(std::string_view questionnairePath) {
    return ShortString(existingSpelling(gradingScalePath(questionnairePath).view()));
}

ScaleLineReading readScaleLine(std::string_view line) {
    ScaleLineReading reading;
    const auto fields = scaleFields(line);
    // In the file's field order, the same as that of the bad flags: if the third field fails,
    // coefBad keeps its default and bad[2] is set.
    Real48* targets[4] = {&reading.scale.coefGood, &reading.scale.coefForgotten,
                          &reading.scale.coefBad, &reading.scale.coefHelp};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (const auto value = parseCoefficient(fields[i])) {
            *targets[i] = *value;
        } else {
            reading.bad[i] = true;
        }
    }
    return reading;
}

GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context) {
    return ReadGradingScaleFile(path, context).scale;
}

ScaleReading ReadGradingScaleFile(const ShortString& path, const ReviewContext& context) {
    ScaleReading reading;
    auto file = context.files.openForReading(path.str());
    if (!file) {
        ShowApplicationError(context, text::ScaleUnreadable);
        return reading;
    }
    reading.opened = true;
    DosTextReader reader(*file);
    const ShortString line = reader.readLine().text; // a failed read keeps what was read
    file->close();

    const ScaleLineReading fields = readScaleLine(line.view());
    // One notice per bad field, so two bad fields show the same text twice.
    for (const bool bad : fields.bad) {
        if (bad) {
            ShowNoticeBox(context, text::ScaleFieldBad);
        }
    }
    reading.scale = fields.scale;
    return reading;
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
    auto file = files.openForReading(path.str());
    // This first opening only tells whether the file is there: the reading below returns a default
    // scale for a missing file too, and the caller could not tell the two apart.
    if (!file) {
        return std::nullopt;
    }
    file->close();
    NoBoxes silent;
    return ReadGradingScale(path, ReviewContext{silent, files});
}

} // namespace talora
