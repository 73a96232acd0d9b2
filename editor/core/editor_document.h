#pragma once
// The questionnaire TALOEDIT's window edits, with what is on disk: its path,
// whether it changed since, its grading scale, the marks the class's sheets
// get, and the commands that change it. The window shows it and forwards the
// teacher's commands; every rule of opening, saving and editing lives here.

#include "edited_questionnaire.h"
#include "grading_scale.h"
#include "question_bank.h"
#include "questionnaire_document.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace talora::editor {

// The five commands of the question buttons and of the proposal buttons, in
// the buttons' order.
enum class EditCommand { Add, Delete, MoveUp, MoveDown, Duplicate };
inline constexpr std::array<EditCommand, 5> EditCommands{EditCommand::Add, EditCommand::Delete,
                                                         EditCommand::MoveUp, EditCommand::MoveDown,
                                                         EditCommand::Duplicate};

// What a command did: done (the question or slot to show next), or not,
// with the French reason when the teacher is to be told.
struct CommandResult {
    bool done = false;
    int next = -1;
    std::string refusal; // UTF-8; empty when done or when nothing is to be said
};

// Same questions with the same keys: the class's marks cannot differ.
bool sameKeys(const EditedQuestionnaire& a, const EditedQuestionnaire& b);

// A coefficient as the teacher types it: a point or a comma before the
// decimals, blanks around allowed.
std::optional<Real48> coefficientOf(const QString& typed);

// Why a text as typed cannot stand in a field of the given capacity in
// Windows-1252 bytes (nullopt: it can): a line break, a character the code
// page lacks or a control character, or too long. Nothing is ever cut.
std::optional<QString> typingRefusal(const QString& text, std::size_t capacity,
                                     const QString& field);

// The file name with the extension added when it has another one (or none);
// the extension's case as the teacher typed it is kept.
std::string withExtension(std::string path, const char* extension);

// The file extension a bank in that format is proposed with.
const char* bankExtension(BankFormat format);

struct DocumentSave {
    bool saved = false;
    std::string error; // UTF-8, when not saved
};

struct DocumentExport {
    bool saved = false;
    std::string error;               // UTF-8, when not saved
    std::vector<std::string> report; // the export's report lines, UTF-8
    std::size_t exported = 0;        // questions written
};

class EditorDocument {
public:
    EditorDocument();

    [[nodiscard]] const EditedQuestionnaire& questionnaire() const { return questionnaire_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    [[nodiscard]] int questionCount() const {
        return static_cast<int>(questionnaire_.questions.size());
    }

    // A new questionnaire of one empty question, no file, the default scale.
    void reset();
    // Reads the file at path; on failure nothing changes and the French error
    // is returned. A file longer than twenty questions opens modified.
    OpenedQuestionnaire open(const std::string& path);
    // The questions an import took: a questionnaire without a name yet.
    void adoptImported(const EditedQuestionnaire& imported);
    // An import ended (not cancelled): its questions taken when there is
    // one at least, else nothing changes. The summary heads its report. UTF-8.
    struct ImportTaken {
        bool taken = false;
        std::string summary;
    };
    ImportTaken takeImport(const BankImport& result);

    // Why the questionnaire cannot be saved at all (nullopt: it can).
    [[nodiscard]] std::optional<std::string> saveRefusal() const;
    // The answer files whose marks a save at path may change: those of the
    // folder when the file is another one, or when a key or the scale changed.
    [[nodiscard]] std::vector<std::string> sheetsToWarnOf(const std::string& path) const;
    // Each sheet's mark as the reviewer gives it today from the files at path,
    // and as it will once saved there; the first line is the caption. UTF-8.
    [[nodiscard]] std::vector<std::string> marksBeforeAndAfter(const std::string& path) const;
    // What the teacher is asked before a save at path that may change the
    // marks of handed-in sheets, with each mark before and after (nullopt:
    // nothing to ask). UTF-8.
    [[nodiscard]] std::optional<std::string> saveQuestion(const std::string& path) const;
    // Writes the questionnaire and, where needed, its scale at path; the
    // records as written become the originals of the next save.
    DocumentSave saveAs(const std::string& path);
    [[nodiscard]] bool marksChangedSinceDisk() const;

    // The file a save as or an export proposes: the questionnaire's own, or
    // one named QUESTION in folder for a questionnaire without a file.
    [[nodiscard]] std::string proposedSaveName(const std::string& folder) const;
    [[nodiscard]] std::string proposedExportName(BankFormat format,
                                                 const std::string& folder) const;
    // Writes the questions in a Moodle format at path (a host path).
    [[nodiscard]] DocumentExport exportTo(const std::string& path, BankFormat format) const;

    // The grading scale: as on disk, or as typed.
    [[nodiscard]] const GradingScale& scale() const { return scale_; }
    [[nodiscard]] bool scaleValid() const { return scaleValid_; }
    // What the scale shown comes from, for the teacher. UTF-8.
    [[nodiscard]] const std::string& scaleNote() const { return scaleNote_; }
    // The four coefficients as typed; each one's flag says it is a number.
    // The scale changes when all four are.
    std::array<bool, 4> setCoefficients(const std::array<QString, 4>& typed);
    [[nodiscard]] MarksPreview marks() const;
    // One line per sheet of the folder with its mark, for the marks' list.
    [[nodiscard]] std::vector<QString> markEntries(const MarksPreview& preview) const;

    // The question list's entry and what a screen reader says of it.
    [[nodiscard]] QString entryText(int question) const;
    [[nodiscard]] QString entryAccessibleText(int question) const;
    // The question as the pupil's test shows it: its number, its text, the
    // filled proposals numbered in their order.
    [[nodiscard]] QString pupilPreview(int question) const;

    // Texts and keys as typed (the texts already in Windows-1252 and checked
    // to fit); the document is modified.
    void setQuestionText(int question, std::string bytes);
    void setProposalText(int question, int slot, std::string bytes);
    void setCorrect(int question, int slot, bool correct);

    // Inserting, deleting or moving a question or a proposal renumbers what
    // the handed-in sheets' answers refer to: the answer files that forbid it
    // (none for a questionnaire without a file).
    [[nodiscard]] std::vector<std::string> sheetsForbiddingStructure() const;
    // The teacher's question when they do, offering another name. UTF-8.
    [[nodiscard]] std::string structureQuestion(std::size_t sheets) const;
    // The commands the buttons offer for the question or slot chosen (-1: no
    // question): those that can be done, the sheets aside.
    [[nodiscard]] bool questionCommandOffered(EditCommand command, int current) const;
    [[nodiscard]] bool proposalCommandOffered(EditCommand command, int question, int slot) const;
    CommandResult questionCommand(EditCommand command, int current);
    CommandResult proposalCommand(EditCommand command, int question, int slot);

private:
    void loadScaleBeside();

    EditedQuestionnaire questionnaire_;
    EditedQuestionnaire onDisk_; // as last opened or saved, for the re-marking warning
    std::string path_;
    bool modified_ = false;

    GradingScale scale_;
    std::optional<GradingScale> scaleOnDisk_;
    bool scaleChanged_ = false;
    bool scaleValid_ = true;
    std::string scaleNote_;
};

} // namespace talora::editor
