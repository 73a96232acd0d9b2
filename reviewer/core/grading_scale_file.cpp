#include "grading_scale_file.h"

#include "dos_text_reader.h"
#include "messages.h"
#include "paths.h"

namespace talora {

ShortString gradingScaleFileOf(std::string_view questionnairePath) {
    return ShortString(existingSpelling(gradingScalePath(questionnairePath).view()));
}

GradingScale ReadGradingScale(const ShortString& path, const ReviewContext& context) {
    return ReadGradingScaleFile(path, context).scale;
}

ScaleReading ReadGradingScaleFile(const ShortString& path, const ReviewContext& context) {
    ScaleReading reading;
    GradingScale& scale = reading.scale;
    auto file = context.files.openForReading(path.str());
    if (!file) {
        ShowApplicationError(context, text::ScaleUnreadable);
        return reading;
    }
    reading.opened = true;
    DosTextReader reader(*file);
    const ShortString line = reader.readLine().text; // a failed read keeps what was read
    file->close();

    const auto fields = scaleFields(line.view());
    Real48* targets[4] = {&scale.coefGood, &scale.coefForgotten, &scale.coefBad, &scale.coefHelp};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (const auto value = parseCoefficient(fields[i])) {
            *targets[i] = *value;
        } else {
            ShowNoticeBox(context, text::ScaleFieldBad);
        }
    }
    return reading;
}

} // namespace talora
