/*
 * Keeps one questionnaire under edit together with its grading scale, and carries out the loading,
 * importing, editing, saving and exporting asked of it. The working state is compared with what
 * was last read or written, so that a save can tell whether marks already given would move.
 * Loading sets the questionnaire and its path first and reads the scale last, because the scale
 * file is found from that path. Setters only change memory and mark the document modified.
 * Commands that shift questions or proposals are refused while answer files exist beside the
 * questionnaire. Saving does not ask for confirmation itself: the caller fetches that question
 * beforehand.
 */
#include "editor_document.h"

#include "ansi_text.h"

#include "ansi.h"
#include "atomic_save.h"
#include "marking/marks.h"
#include "paths.h"

#include <algorithm>

namespace talora::editor {
namespace {

// Only a count of 1 takes the singular; callers append the rest of the sentence, verb included.
std::string sheetsPhrase(std::size_t count) {
    return count == 1 ? std::string("Un fichier de réponses")
                      : std::to_string(count) + " fichiers de réponses";
}

} // namespace

// Compares only which slots are marked correct, position by position. Rewording a text leaves the
// keys the same, and so does swapping two questions with identical keys. The flag of an empty slot
// counts too.
bool sameKeys(const EditedQuestionnaire& a, const EditedQuestionnaire& b) {
    if (a.questions.size() != b.questions.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.questions.size(); ++i) {
        for (std::size_t k = 0; k < ProposalCount; ++k) {
            if (a.questions[i].proposals[k].correct != b.questions[i].proposals[k].correct) {
                return false;
            }
        }
    }
    return true;
}

// Accepts the French decimal comma: " 0,5 " reaches the parser as "0.5". nullopt means the parser
// did not accept the text.
std::optional<Real48> coefficientOf(const QString& typed) {
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return parseCoefficient(text.toStdString());
}

// nullopt means the text can be taken as typed. Line breaks are tested first so that they get
// their own message; the two Unicode separators count because Qt text can carry a break as one of
// them instead of \n.
std::optional<QString> typingRefusal(const QString& text, std::size_t capacity,
                                     const QString& field) {
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QChar::ParagraphSeparator) || text.contains(QChar::LineSeparator)) {
        return QStringLiteral("Refusé : %1 tient sur une ligne, sans saut de ligne.").arg(field);
    }
    const std::string utf8 = text.toStdString();
    if (const auto bad = unfitCharacter(utf8)) {
        // A result starting with "(" is taken as the description of a control character, not as
        // the character itself. The two cannot be confused, since a plain "(" exists in
        // Windows-1252.
        if (bad->front() == '(') {
            return QStringLiteral("Refusé : le caractère de contrôle %1 n'a pas sa place dans "
                                  "un texte.")
                .arg(QString::fromStdString(*bad));
        }
        return QStringLiteral("Refusé : le caractère %1 n'existe pas en Windows-1252, le "
                              "code des questionnaires.")
            .arg(QString::fromStdString(*bad));
    }
    // Length is measured after conversion, because the capacity counts Windows-1252 bytes. With a
    // capacity of 255, a text of 255 "é" fits although it takes 510 bytes in UTF-8; 256 would be
    // refused.
    const auto bytes = utf8ToAnsi(utf8);
    if (bytes && bytes->size() > capacity) {
        return QStringLiteral(
                   "Refusé : %1 tient en %2 caractères ; rien n'est coupé, le texte reste "
                   "comme avant.")
            .arg(field)
            .arg(capacity);
    }
    return std::nullopt;
}

// The extension is passed without its dot and compared without regard to case, so "BANK.XML" stays
// as it is for "xml" while "bank.v2" becomes "bank.v2.xml". Only the file name is searched, so
// that a dot in a folder name is not mistaken for an extension.
std::string withExtension(std::string path, const char* extension) {
    const std::string name(fileNamePart(path));
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || asciiUpper(name.substr(dot + 1)) != asciiUpper(extension)) {
        path += std::string(".") + extension;
    }
    return path;
}

const char* bankExtension(BankFormat format) {
    switch (format) {
    case BankFormat::Gift:
        return "gift";
    case BankFormat::Aiken:
        return "txt";
    case BankFormat::MoodleXml:
        return "xml";
    }
    // Reached only by a value outside the three enumerators.
    return "xml";
}

EditorDocument::EditorDocument() {
    reset();
}

// Starts with one blank question, while onDisk_ holds none: the differing counts make sameKeys
// false, so a new document counts as changed against the disk. path_ must be cleared before
// loadScaleBeside, which would otherwise read the scale of the previous questionnaire.
void EditorDocument::reset() {
    questionnaire_ = {};
    questionnaire_.questions.resize(1);
    onDisk_ = {};
    path_.clear();
    loadScaleBeside();
    modified_ = false;
}

OpenedQuestionnaire EditorDocument::open(const std::string& path) {
    OpenedQuestionnaire opened = openQuestionnaire(path);
    // Returning here leaves the current document untouched when the file cannot be read.
    if (!opened.questionnaire) {
        return opened;
    }
    questionnaire_ = *opened.questionnaire;
    // The snapshot later edits are compared with, to see whether a key has changed.
    onDisk_ = questionnaire_;
    path_ = path;
    loadScaleBeside();
    // Saving it keeps only the first twenty: a change to the file.
    modified_ = opened.longerThanTwenty;
    return opened;
}

// Imported questions have no file of their own yet: the path is dropped so that saving does not
// propose the previous questionnaire's file, and the document counts as modified from the start.
void EditorDocument::adoptImported(const EditedQuestionnaire& imported) {
    questionnaire_ = imported;
    onDisk_ = {};
    path_.clear();
    loadScaleBeside();
    modified_ = true;
}

EditorDocument::ImportTaken EditorDocument::takeImport(const BankImport& result) {
    const std::string format(bankFormatName(result.format));
    const std::size_t taken = result.questionnaire.questions.size();
    // An import that yields nothing must not replace the questionnaire being edited.
    if (taken == 0) {
        return {false, "Aucune question importable (format " + format + ")."};
    }
    adoptImported(result.questionnaire);
    return {true, std::to_string(taken) + " question(s) importée(s) au format " + format + ", " +
                      std::to_string(result.leftOut.size()) +
                      " laissée(s) de côté. Enregistrez le questionnaire pour lui donner un nom."};
}

// Fills scale_ from the file beside path_, or with defaults. scaleChanged_ means that the next
// save must write the scale, so it is also true when the file is absent or malformed, even if
// nobody touched a coefficient. Any earlier typing error is forgotten, since scale_ is replaced
// whole.
void EditorDocument::loadScaleBeside() {
    scaleValid_ = true;
    if (path_.empty()) {
        scale_ = {};
        scaleOnDisk_.reset();
        scaleChanged_ = true;
        scaleNote_ = "Le barème par défaut ; il sera écrit à côté du questionnaire à son "
                     "enregistrement.";
        return;
    }
    const ScaleOnDisk disk = readScaleBeside(path_);
    const std::string name(fileNamePart(scalePathBeside(path_)));
    if (!disk.exists) {
        scale_ = {};
        scaleOnDisk_.reset();
        scaleChanged_ = true;
        scaleNote_ = "Pas de fichier " + name +
                     " : TALOVUE prend le barème par défaut. Il sera écrit à l'enregistrement.";
    } else if (!disk.scale) {
        // What the reviewer marks with, each bad field its default; the line
        // is written again whole at the next save.
        scale_ = disk.taken;
        scaleOnDisk_.reset();
        scaleChanged_ = true;
        scaleNote_ = name + " a une première ligne incorrecte (« " + ansiToUtf8(disk.line) +
                     " ») : voici ce que TALOVUE en retient ; elle sera réécrite à "
                     "l'enregistrement.";
    } else {
        // The only case where file and memory agree, which lets a save to the same place leave the
        // scale file alone.
        scale_ = *disk.scale;
        scaleOnDisk_ = disk.scale;
        scaleChanged_ = false;
        scaleNote_ = "Fichier " + name;
    }
}

// Returns one flag per field, so that the bad ones can be pointed out: if only the third fails to
// parse, the result is {true, true, false, true}. scale_ is replaced only when all four are good;
// until then it keeps its previous values for the previews, and saveRefusal blocks saving.
std::array<bool, 4> EditorDocument::setCoefficients(const std::array<QString, 4>& typed) {
    std::array<std::optional<Real48>, 4> values;
    std::array<bool, 4> good{};
    scaleValid_ = true;
    for (std::size_t i = 0; i < 4; ++i) {
        values[i] = coefficientOf(typed[i]);
        good[i] = values[i].has_value();
        scaleValid_ = scaleValid_ && good[i];
    }
    // Set without comparing values, so typing the same coefficients again still counts as a
    // change.
    scaleChanged_ = true;
    modified_ = true;
    if (scaleValid_) {
        scale_ = {*values[0], *values[1], *values[2], *values[3]};
    }
    return good;
}

// While a typed coefficient is invalid, these marks still use the last valid scale.
MarksPreview EditorDocument::marks() const {
    return previewMarks(questionnaire_, scale_, path_);
}

std::vector<QString> EditorDocument::markEntries(const MarksPreview& preview) const {
    std::vector<QString> entries;
    for (const auto& s : preview.sheets) {
        // The three values go into a single arg call, which substitutes them in one pass: a "%1"
        // inside a name stays plain text.
        entries.push_back(QStringLiteral("%1 (%2) : %3")
                              .arg(QString::fromStdString(s.pupil),
                                   QString::fromStdString(s.answerFile),
                                   QString::fromStdString(markCell(s.mark))));
    }
    return entries;
}

// An index out of range, negative included, throws from at(), since the cast turns -1 into a huge
// position.
QString EditorDocument::entryText(int question) const {
    const auto& q = questionnaire_.questions.at(static_cast<std::size_t>(question));
    QString text = fromAnsi(q.text);
    // A text of 48 characters is shown whole; a longer one is cut to 47 plus the ellipsis, so it
    // also takes 48.
    if (text.size() > 48) {
        text = text.left(47) + QStringLiteral("…");
    }
    return QStringLiteral("%1. %2%3")
        .arg(question + 1)
        .arg(text.isEmpty() ? QStringLiteral("(sans texte)") : text)
        .arg(questionWarnings(q).empty() ? QString() : QStringLiteral("  ⚠"));
}

// Says in words what entryText shows as a sign, and gives the text uncut.
QString EditorDocument::entryAccessibleText(int question) const {
    const auto& q = questionnaire_.questions.at(static_cast<std::size_t>(question));
    return QStringLiteral("Question %1%2 : %3")
        .arg(question + 1)
        .arg(questionWarnings(q).empty() ? QString() : QStringLiteral(", avec un avertissement"))
        .arg(fromAnsi(q.text));
}

// Leaves out the correct answers. Empty slots are skipped and the rest numbered without gaps: with
// slots 0, 2 and 5 filled, the pupil sees 1, 2 and 3. These numbers are therefore not slot
// numbers.
QString EditorDocument::pupilPreview(int question) const {
    const auto& q = questionnaire_.questions.at(static_cast<std::size_t>(question));
    QString pupil = QStringLiteral("Question %1 sur %2\n\n%3\n")
                        .arg(question + 1)
                        .arg(questionnaire_.questions.size())
                        .arg(fromAnsi(q.text));
    int shown = 0;
    for (const auto& p : q.proposals) {
        if (!p.text.empty()) {
            pupil += QStringLiteral("\n☐  %1. %2").arg(++shown).arg(fromAnsi(p.text));
        }
    }
    if (shown == 0) {
        pupil += QStringLiteral("\n(aucune proposition à cocher)");
    }
    return pupil;
}

// Takes bytes already in Windows-1252 and checks neither characters nor length; typingRefusal is
// the test for typed text.
void EditorDocument::setQuestionText(int question, std::string bytes) {
    questionnaire_.questions.at(static_cast<std::size_t>(question)).text = std::move(bytes);
    modified_ = true;
}

void EditorDocument::setProposalText(int question, int slot, std::string bytes) {
    questionnaire_.questions.at(static_cast<std::size_t>(question))
        .proposals.at(static_cast<std::size_t>(slot))
        .text = std::move(bytes);
    modified_ = true;
}

// Allowed even when answer files exist, because no answer changes place. The effect on marks is
// caught at saving, through sameKeys.
void EditorDocument::setCorrect(int question, int slot, bool correct) {
    questionnaire_.questions.at(static_cast<std::size_t>(question))
        .proposals.at(static_cast<std::size_t>(slot))
        .correct = correct;
    modified_ = true;
}

// nullopt means saving may go ahead. An invalid coefficient must stop it because scale_ then still
// holds the earlier values, not those on screen.
std::optional<std::string> EditorDocument::saveRefusal() const {
    if (!scaleValid_) {
        return "Un coefficient du barème n'est pas un nombre : corrigez-le avant d'enregistrer.";
    }
    if (questionnaire_.questions.empty()) {
        return "Un questionnaire sans question ne s'enregistre pas : TALOVUE ne l'ouvrirait pas.";
    }
    return std::nullopt;
}

// Changes to texts alone do not count. A missing or malformed scale file does, through
// scaleChanged_.
bool EditorDocument::marksChangedSinceDisk() const {
    return scaleChanged_ || !sameKeys(questionnaire_, onDisk_);
}

std::vector<std::string> EditorDocument::sheetsToWarnOf(const std::string& path) const {
    auto sheets = answerFilesOf(path);
    // Sheets are dismissed only when saving in place with keys and scale unchanged. For another
    // path onDisk_ tells nothing about the file there, so its sheets are always reported.
    if (path == path_ && !marksChangedSinceDisk()) {
        sheets.clear();
    }
    return sheets;
}

// Reads the "before" state from the target file rather than from onDisk_, since the path may be
// that of another questionnaire. Without a scale file, the earlier marks use the default scale.
std::vector<std::string> EditorDocument::marksBeforeAndAfter(const std::string& path) const {
    const OpenedQuestionnaire disk = openQuestionnaire(path);
    const ScaleOnDisk diskScale = readScaleBeside(path);
    const GradingScale scaleBefore = diskScale.exists ? diskScale.taken : GradingScale{};
    const MarksPreview before =
        disk.questionnaire ? previewMarks(*disk.questionnaire, scaleBefore, path) : MarksPreview{};
    const MarksPreview after = previewMarks(questionnaire_, scale_, path);
    std::vector<std::string> lines{"Note du barème de chaque feuille, avant → après :"};
    for (const auto& sheet : after.sheets) {
        // Stays "?" when the sheet has no earlier mark, for instance because the questionnaire at
        // this path could not be read.
        std::string was = "?";
        for (const auto& old : before.sheets) {
            if (old.answerFile == sheet.answerFile) {
                was = markCell(old.mark);
            }
        }
        const std::string now = markCell(sheet.mark);
        // The marks are compared as displayed, so two that are written alike are called unchanged.
        lines.push_back(sheet.pupil + " (" + sheet.answerFile + ") : " + was + " → " + now +
                        (was == now ? " (inchangée)" : ""));
    }
    return lines;
}

// nullopt means there is nothing to confirm. Call it before saveAs, which overwrites the files
// that the earlier marks are computed from.
std::optional<std::string> EditorDocument::saveQuestion(const std::string& path) const {
    const auto sheets = sheetsToWarnOf(path);
    if (sheets.empty()) {
        return std::nullopt;
    }
    std::string marks;
    for (const auto& line : marksBeforeAndAfter(path)) {
        marks += (marks.empty() ? "" : "\n") + line;
    }
    return sheetsPhrase(sheets.size()) +
           " de ce questionnaire se trouvent dans son dossier.\n\nChanger une solution ou un "
           "coefficient change leurs notes : TALOVUE relit ces fichiers et les note avec le "
           "corrigé et le barème enregistrés.\n\n" +
           marks + "\n\nEnregistrer ?";
}

// Writes the questionnaire first, then its scale, then reads both back. A failure on the
// questionnaire leaves the document's state as it was.
DocumentSave EditorDocument::saveAs(const std::string& path) {
    if (const auto why = saveRefusal()) {
        return {false, *why};
    }
    // Must be computed before path_ is changed below. The comparison is on the text of the path.
    const bool samePlace = path == path_;
    const SaveOutcome saved = saveQuestionnaire(path, questionnaire_);
    if (!saved.saved) {
        return {false, saved.error};
    }
    // A new place needs its own scale file even if no coefficient changed.
    if (scaleChanged_ || !samePlace || !scaleOnDisk_) {
        const SaveOutcome scaleSaved = saveGradingScaleFile(scalePathBeside(path), scale_);
        if (!scaleSaved.saved) {
            // The questionnaire is there: it is the one on disk from now on.
            path_ = path;
            onDisk_ = questionnaire_;
            return {false,
                    "Le questionnaire est enregistré, mais pas son barème : " + scaleSaved.error};
        }
    }
    // Reading the file back gives each question the record it now has on disk, including questions
    // that were new, so that the next save starts from those bytes. If the reading fails, the
    // questions in memory are kept.
    const OpenedQuestionnaire reread = openQuestionnaire(path);
    if (reread.questionnaire) {
        questionnaire_ = *reread.questionnaire;
    }
    onDisk_ = questionnaire_;
    path_ = path;
    // Needs the new path_. When the file reads well, this also clears scaleChanged_, so an
    // immediate second save has no change of marks to warn of.
    loadScaleBeside();
    modified_ = false;
    return {true, {}};
}

std::string EditorDocument::proposedSaveName(const std::string& folder) const {
    return path_.empty() ? folder + "/QUESTION.QCM" : path_;
}

// Replaces a final ".QCM" in any case: "HIST.qcm" exported as GIFT gives "HIST.gift". Any other
// ending is kept, so "HIST.OLD" gives "HIST.OLD.gift". The size test comes first because size() -
// 4 would wrap around on a shorter name.
std::string EditorDocument::proposedExportName(BankFormat format, const std::string& folder) const {
    std::string name = path_.empty() ? folder + "/QUESTION" : path_;
    if (name.size() >= 4 && asciiUpper(std::string_view(name).substr(name.size() - 4)) == ".QCM") {
        name.resize(name.size() - 4);
    }
    return name + "." + bankExtension(format);
}

// An export is not a save: the path and the modified flag stay as they are.
DocumentExport EditorDocument::exportTo(const std::string& path, BankFormat format) const {
    DocumentExport out;
    if (questionnaire_.questions.empty()) {
        out.error = "Le questionnaire n'a pas de question à exporter.";
        return out;
    }
    const BankExport result = exportQuestionBank(questionnaire_, format);
    const SaveOutcome saved = saveFileAtomically(path, result.bytes, false);
    if (!saved.saved) {
        out.error = saved.error;
        return out;
    }
    out.saved = true;
    // With 5 questions and 1 left out, 4 are counted as exported.
    out.exported = questionnaire_.questions.size() - result.leftOut.size();
    out.report = exportReportLines(result);
    return out;
}

// The files are looked up at each call rather than remembered. A questionnaire without a path has
// none, so its structure is free to change.
std::vector<std::string> EditorDocument::sheetsForbiddingStructure() const {
    if (path_.empty()) {
        return {};
    }
    return answerFilesOf(path_);
}

// The count comes from the caller and also sets the verb: "se trouve" for 1, "se trouvent"
// otherwise.
std::string EditorDocument::structureQuestion(std::size_t sheets) const {
    return sheetsPhrase(sheets) + " de " + std::string(fileNamePart(path_)) + " se trouve" +
           (sheets == 1 ? "" : "nt") +
           " dans son dossier. Insérer, supprimer ou déplacer une question ou une proposition "
           "décalerait les réponses des élèves sur d'autres questions et fausserait leurs notes : "
           "ce changement est refusé tant que ces feuilles existent. Changer un texte, une "
           "solution ou le barème reste possible.\n\nEnregistrer le questionnaire sous un autre "
           "nom pour le modifier ainsi ? Le nouveau questionnaire n'aura pas encore de feuilles.";
}

namespace {

const char* const SheetsRefusal = "Des feuilles de ce questionnaire sont déjà remises : insérer, "
                                  "supprimer ou déplacer une question ou une proposition est "
                                  "refusé.";

} // namespace

// A negative current means that no question is selected; Add remains possible then. Answer files
// are not considered here: questionCommand refuses because of them when the command is run.
bool EditorDocument::questionCommandOffered(EditCommand command, int current) const {
    const int n = questionCount();
    const bool any = current >= 0;
    const bool room = n < static_cast<int>(MaxQuestions);
    switch (command) {
    case EditCommand::Add:
        return room;
    case EditCommand::Delete:
        return any;
    case EditCommand::MoveUp:
        return any && current > 0;
    case EditCommand::MoveDown:
        return any && current + 1 < n;
    case EditCommand::Duplicate:
        return any && room;
    }
    return false;
}

bool EditorDocument::proposalCommandOffered(EditCommand command, int question, int slot) const {
    if (question < 0 || question >= questionCount()) {
        return false;
    }
    // Inserting pushes the last proposal out: it must be empty.
    const auto& last =
        questionnaire_.questions[static_cast<std::size_t>(question)].proposals.back();
    // A last slot marked correct but without text counts as taken, so that its key is not lost.
    const bool room = last.text.empty() && !last.correct;
    const int lastSlot = static_cast<int>(ProposalCount) - 1;
    switch (command) {
    case EditCommand::Add:
        return room;
    case EditCommand::Delete:
        return true;
    case EditCommand::MoveUp:
        return slot > 0;
    case EditCommand::MoveDown:
        return slot < lastSlot;
    case EditCommand::Duplicate:
        // The last slot has no slot after it to receive the copy.
        return room && slot < lastSlot;
    }
    return false;
}

// result.next is the question to select afterwards; it stays at current whenever nothing was done.
CommandResult EditorDocument::questionCommand(EditCommand command, int current) {
    if (!sheetsForbiddingStructure().empty()) {
        return {false, current, SheetsRefusal};
    }
    const int n = questionCount();
    // Keeps -1 from turning into a huge index. It then stands for question 0, which is why the
    // other cases test current themselves.
    const auto at = static_cast<std::size_t>(std::max(current, 0));
    CommandResult result{false, current, {}};
    switch (command) {
    case EditCommand::Add:
        // Inserts after the current question: from 3, the new one goes to 4 and is selected. With
        // no selection it goes to 0, and -1 + 1 selects it.
        result.done = addQuestion(questionnaire_, current < 0 ? 0 : at + 1);
        result.next = current + 1;
        break;
    case EditCommand::Delete:
        result.done = current >= 0 && deleteQuestion(questionnaire_, at);
        // The following question takes the freed index, and n - 2 is the last index of the
        // shortened list. With 5 questions, deleting the last (4) selects 3; deleting the only
        // question gives -1, no selection.
        result.next = std::min(current, n - 2);
        break;
    case EditCommand::MoveUp:
        result.done = current >= 0 && moveQuestion(questionnaire_, at, -1);
        result.next = current - 1;
        break;
    case EditCommand::MoveDown:
        result.done = current >= 0 && moveQuestion(questionnaire_, at, 1);
        result.next = current + 1;
        break;
    case EditCommand::Duplicate:
        result.done = current >= 0 && duplicateQuestion(questionnaire_, at);
        result.next = current + 1;
        break;
    }
    if (!result.done) {
        result.next = current;
        // Only a lack of room is explained; a move past either end does nothing, without a
        // message.
        if (command == EditCommand::Add || command == EditCommand::Duplicate) {
            result.refusal = "Un questionnaire tient 20 questions au plus : TALOVUE n'en lit pas "
                             "davantage.";
        }
        return result;
    }
    modified_ = true;
    return result;
}

// Follows the same pattern as questionCommand, but the number of slots is fixed, so slot indexes
// stay valid after a deletion.
CommandResult EditorDocument::proposalCommand(EditCommand command, int question, int slot) {
    if (question < 0 || question >= questionCount()) {
        return {false, slot, {}};
    }
    if (!sheetsForbiddingStructure().empty()) {
        return {false, slot, SheetsRefusal};
    }
    auto& q = questionnaire_.questions[static_cast<std::size_t>(question)];
    const auto at = static_cast<std::size_t>(slot);
    CommandResult result{false, slot, {}};
    switch (command) {
    case EditCommand::Add:
        // The empty proposal takes the slot itself and pushes the others down, so next already
        // points at it; a new question, by contrast, goes after the current one.
        result.done = addProposal(q, at);
        break;
    case EditCommand::Delete:
        result.done = deleteProposal(q, at);
        break;
    case EditCommand::MoveUp:
        result.done = moveProposal(q, at, -1);
        result.next = slot - 1;
        break;
    case EditCommand::MoveDown:
        result.done = moveProposal(q, at, 1);
        result.next = slot + 1;
        break;
    case EditCommand::Duplicate:
        result.done = duplicateProposal(q, at);
        result.next = slot + 1;
        break;
    }
    if (!result.done) {
        result.next = slot;
        if (command == EditCommand::Add || command == EditCommand::Duplicate) {
            result.refusal = "Une question tient 8 propositions : la dernière doit être vide pour "
                             "en insérer une.";
        }
        return result;
    }
    modified_ = true;
    return result;
}

} // namespace talora::editor
