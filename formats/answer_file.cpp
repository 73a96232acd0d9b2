#include "answer_file.h"

#include "ansi.h"
#include "paths.h"

namespace talora {

bool namesQuestionnaire(std::string_view questionnairePath, std::string_view questionnaireName) {
    const auto hostName = utf8ToAnsi(fileNamePart(questionnairePath));
    return hostName && asciiUpper(*hostName) == asciiUpper(questionnaireName);
}

namespace {
bool readInto(DosTextReader& reader, ShortString& field) {
    auto line = reader.readLine();
    field = line.text;
    return line.ok;
}
} // namespace

bool readSheetHead(DosTextReader& reader, AnswerSheet& sheet) {
    return readInto(reader, sheet.pupilName) && readInto(reader, sheet.questionnaireName);
}

bool readSheetTail(DosTextReader& reader, AnswerSheet& sheet) {
    return readInto(reader, sheet.startText) && readInto(reader, sheet.endText) &&
           readInto(reader, sheet.helpCallsText) && readInto(reader, sheet.answers);
}

SheetRead readSheetFile(FileSystem& files, const std::optional<std::string>& path,
                        std::string_view questionnairePath, AnswerSheet& sheet) {
    auto file = path ? files.openForReading(*path) : nullptr;
    if (!file) {
        return SheetRead::Unreadable;
    }
    DosTextReader reader(*file);
    if (!readSheetHead(reader, sheet)) {
        file->close();
        return SheetRead::Unreadable;
    }
    if (!namesQuestionnaire(questionnairePath, sheet.questionnaireName)) {
        file->close();
        return SheetRead::OtherQuestionnaire;
    }
    const bool read = readSheetTail(reader, sheet);
    const bool closed = file->close();
    return read && closed ? SheetRead::Read : SheetRead::Unreadable;
}

} // namespace talora
