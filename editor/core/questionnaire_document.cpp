/*
 * Moves a questionnaire between its file of fixed-size records and the editor's form, and works
 * out what marks it would give. Opening turns records into editable questions; saving and
 * previewing both go back through recordOf, so what is marked is built as what is saved. The
 * preview builds a reviewer's questionnaire in memory, counts invented sheets and the folder's
 * real ones against it, and applies the given scale, so unsaved changes show in the marks.
 * Problems with opening or saving the questionnaire come back as French messages in the result.
 */
#include "questionnaire_document.h"

#include "ansi.h"
#include "dos_text_reader.h"
#include "marking/answer_file_search.h"
#include "marking/grading_scale_file.h"
#include "marking/marks.h"
#include "marking/tally.h"
#include "paths.h"

#include <memory>

namespace talora::editor {

QuestionContent contentOf(const EditedQuestion& question) {
    QuestionContent c;
    c.questionText = question.text;
    for (std::size_t k = 0; k < question.proposals.size(); ++k) {
        c.proposalTexts[k] = question.proposals[k].text;
        c.correct[k] = question.proposals[k].correct;
    }
    return c;
}

std::optional<QuestionRecord> recordOf(const EditedQuestion& question) {
    const QuestionContent content = contentOf(question);
    return question.original ? updatedQuestionRecord(*question.original, content)
                             : newQuestionRecord(content);
}

OpenedQuestionnaire openQuestionnaire(const std::string& path) {
    OpenedQuestionnaire opened;
    HostFileSystem files;
    auto file = files.openForReading(path);
    if (!file) {
        opened.error = "Impossible d'ouvrir le fichier " + path + ".";
        return opened;
    }
    // One record more than the reviewer reads tells a longer file.
    std::array<QuestionRecord, MaxQuestions + 1> records{};
    // The count can reach MaxQuestions + 1, which means "more than the limit" and not the file's
    // true number of records.
    const RecordsResult read = readQuestionRecords(*file, records);
    file->close();
    switch (read.outcome) {
    case RecordsRead::Unreadable:
        opened.error = "Le fichier " + path +
                       " n'est pas un questionnaire lisible : sa taille n'est pas un multiple de "
                       "1380 octets, ou sa lecture a échoué.";
        return opened;
    // A file without records opens as a questionnaire with no question, not as an error, although
    // saveQuestionnaire refuses to write one.
    case RecordsRead::Empty:
        opened.questionnaire = EditedQuestionnaire{};
        return opened;
    case RecordsRead::Read:
        break;
    }
    opened.longerThanTwenty = read.count > MaxQuestions;
    // The extra record served only to detect a longer file; min keeps it out of the questionnaire.
    opened.questionnaire =
        questionnaireFromRecords(records.data(), std::min(read.count, MaxQuestions));
    return opened;
}

// Every record is built before anything is written, so one text that does not fit returns early
// with the file on disk untouched. saveQuestionnaireFile is reached only with 1 to MaxQuestions
// records.
SaveOutcome saveQuestionnaire(const std::string& path, const EditedQuestionnaire& questionnaire) {
    std::vector<QuestionRecord> records;
    int number = 0;
    for (const auto& q : questionnaire.questions) {
        ++number;
        const auto record = recordOf(q);
        if (!record) {
            return {false, "La question " + std::to_string(number) +
                               " a un texte trop long : rien n'est enregistré."};
        }
        records.push_back(*record);
    }
    if (records.empty()) {
        return {false, "Un questionnaire sans question ne s'enregistre pas."};
    }
    if (records.size() > MaxQuestions) {
        return {false, "Plus de 20 questions : rien n'est enregistré."};
    }
    return saveQuestionnaireFile(path, records);
}

std::string scalePathBeside(const std::string& questionnairePath) {
    return gradingScaleFileOf(questionnairePath).str();
}

// There are three outcomes: no file leaves `exists` false and everything else at its default; a
// faulty line fills `line` and `taken` but not `scale`; a good one fills them all.
ScaleOnDisk readScaleBeside(const std::string& questionnairePath) {
    ScaleOnDisk disk;
    HostFileSystem files;
    auto file = files.openForReading(scalePathBeside(questionnairePath));
    if (!file) {
        return disk;
    }
    disk.exists = true;
    DosTextReader reader(*file);
    const LineResult line = reader.readLine();
    file->close();
    // A line that cannot be read whole is taken as far as it was read, as
    // TALOVUE takes it.
    disk.line = line.text.str();
    const ScaleLineReading reading = readScaleLine(line.text.view());
    disk.taken = reading.scale;
    // Both tests are needed: the fields may all be good in a line that was itself not read
    // properly, and then `scale` stays empty.
    if (line.ok && reading.allGood()) {
        disk.scale = reading.scale;
    }
    return disk;
}

namespace {

// Reads each answer file of the questionnaire's folder, in the chooser's
// order, and hands over its name, how it was read and the sheet.
template <typename Each> void readEachAnswerFile(const std::string& questionnairePath, Each each) {
    HostFileSystem files;
    const std::string folder(folderPart(questionnairePath));
    for (const auto& name : sortedAnswerFiles(folder)) {
        // A new sheet for each file keeps one pupil's answers from showing through in the next
        // when a read stops early.
        AnswerSheet sheet;
        const SheetRead read =
            readSheetFile(files, answerFileInFolder(folder, name), questionnairePath, sheet);
        // Sheets that failed to read are handed over as well, so each caller has to look at `read`
        // before relying on the contents. The sheet lasts only for the call.
        each(name, read, sheet);
    }
}

Questionnaire reviewerQuestionnaire(const EditedQuestionnaire& edited, const std::string& path) {
    Questionnaire q;
    q.path = path;
    for (const auto& question : edited.questions) {
        // The record array has a fixed size, so questions beyond the limit are left out of the
        // count here, whereas saving refuses them.
        if (q.count >= MaxQuestions) {
            break;
        }
        auto record = recordOf(question);
        if (!record) {
            // Counted with the keys alone: the texts do not enter a mark.
            EditedQuestion keys = question;
            keys.text.clear();
            for (auto& p : keys.proposals) {
                p.text.clear();
            }
            // Without its original, the question goes through newQuestionRecord and holds nothing
            // but its keys. The dereference below counts on a record without texts always fitting.
            keys.original.reset();
            record = recordOf(keys);
        }
        q.records[q.count++] = *record;
    }
    return q;
}

} // namespace

MarksPreview previewMarks(const EditedQuestionnaire& edited, const GradingScale& scale,
                          const std::string& questionnairePath) {
    const Questionnaire q = reviewerQuestionnaire(edited, questionnairePath);
    MarksPreview preview;
    AnswerSheet perfect;
    std::string ticks;
    for (std::size_t i = 0; i < q.count; ++i) {
        // Each question gives one byte of ticks, in question order, which is the form a sheet's
        // answers take. The invented sheets can then go through the same CountSheet as real ones.
        ticks += static_cast<char>(q.records[i].correctTicks());
    }
    perfect.answers = ticks;
    preview.perfect = ComputeProposedMark(CountSheet(q, perfect), scale);
    AnswerSheet empty;
    // One zero byte for each question, so the sheet has full length but no proposal ticked.
    empty.answers = std::string(q.count, '\0');
    preview.empty = ComputeProposedMark(CountSheet(q, empty), scale);
    // A questionnaire with no path has no folder to search, so only the two invented marks are
    // returned.
    if (questionnairePath.empty()) {
        return preview;
    }
    readEachAnswerFile(questionnairePath,
                       [&](const std::string& name, SheetRead read, const AnswerSheet& sheet) {
                           if (read != SheetRead::Read) {
                               return;
                           }
                           const Tally tally = CountSheet(q, sheet);
                           preview.sheets.push_back({name, ansiToUtf8(sheet.pupilName.view()),
                                                     ComputeProposedMark(tally, scale)});
                       });
    return preview;
}

// This list is wider than the sheets in previewMarks: a file that was not read properly still
// counts if the questionnaire name obtained from it matches. A file listed here may therefore have
// no mark in the preview.
std::vector<std::string> answerFilesOf(const std::string& questionnairePath) {
    std::vector<std::string> names;
    readEachAnswerFile(
        questionnairePath, [&](const std::string& name, SheetRead read, const AnswerSheet& sheet) {
            if (read != SheetRead::OtherQuestionnaire &&
                namesQuestionnaire(questionnairePath, sheet.questionnaireName.view())) {
                names.push_back(name);
            }
        });
    return names;
}

} // namespace talora::editor
