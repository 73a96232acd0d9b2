/*
 * Runs the two headless commands, each in one function that goes from the arguments to an exit
 * status. An import has the bank read into parts, then saves each part in order under a name from
 * splitPartName, with the grading scale beside it when one was given. An export opens the
 * questionnaire, turns it into the bytes of a bank and sends them to standard output or to a file.
 * Both gather their messages in a local object whose destructor writes them, so a return at any
 * point still prints what was said.
 */
#include "bank_commands.h"

#include "atomic_save.h"
#include "grading_scale.h"
#include "question_bank.h"
#include "questionnaire_document.h"
#include "scale_list.h"
#include "terminal_text.h"

#include <filesystem>
#include <optional>

namespace talora::editor {
namespace {

constexpr const char* Prefix = "taloedit : ";

// The messages of a command, gathered and written in one go when it ends,
// whichever way it returns: a bank of many questions makes one write, not
// three for each of its lines.
class Messages {
public:
    // The stream must outlive this object, which keeps a reference and writes to it only on
    // destruction.
    explicit Messages(std::ostream& err) : err_(err) {}
    // A copy would hold the same text and print it a second time when destroyed.
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    ~Messages() {
        err_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        err_.flush();
    }

    void say(const std::string& line) {
        text_ += Prefix;
        text_ += terminalText(line);
        text_ += '\n';
    }

private:
    std::ostream& err_;
    std::string text_;
};

void say(Messages& messages, const std::string& line) {
    messages.say(line);
}

// The two names lead to the same existing file.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // An output that does not exist yet makes this false, so the command goes on. Comparing files
    // rather than names also catches a link or another spelling such as "./GEO.QCM".
    return std::filesystem::equivalent(a, b, error) && !error;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    // French keeps the singular for zero as well as for one: "0 question", "1 question", "2
    // questions".
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

} // namespace

// The number goes before the extension: in "dir/GEO.QCM" the name starts at 4 and the dot is at 7,
// so part 2 is "dir/GEO" + "-2" + ".QCM". Part 1 keeps the name as given.
std::string splitPartName(const std::string& questionnaire, std::size_t part) {
    if (part <= 1) {
        return questionnaire;
    }
    const std::size_t slash = questionnaire.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = questionnaire.rfind('.');
    // A dot in a folder's name or at the start of the file's name is no extension: "dir.d/GEO" has
    // its dot at 3 and its name at 6, so the number goes to the end, "dir.d/GEO-2".
    if (dot == std::string::npos || dot <= nameStart) {
        dot = questionnaire.size();
    }
    return questionnaire.substr(0, dot) + "-" + std::to_string(part) + questionnaire.substr(dot);
}

int runImport(const ImportArguments& arguments, std::ostream& out, std::ostream& errStream) {
    (void)out;
    Messages err(errStream);
    std::optional<GradingScale> scale;
    if (!arguments.scale.empty()) {
        // Parsed before the bank is read, so that a bad scale stops the command with nothing
        // written.
        scale = scaleFromList(arguments.scale);
        if (!scale) {
            say(err, "barème incorrect : " + arguments.scale +
                         " (quatre nombres séparés par des virgules, avec un point décimal : "
                         "1,-0.5,-1,-0.5).");
            return exitstatus::UsageError;
        }
    }
    if (sameFile(arguments.bank, arguments.questionnaire)) {
        say(err, "--output nomme le fichier importé lui-même : rien n'est écrit.");
        return exitstatus::UsageError;
    }
    const BankFileImport imported = importQuestionBankFile(
        arguments.bank, arguments.format.empty() ? std::nullopt : bankFormatNamed(arguments.format),
        arguments.split);
    if (!imported.result) {
        say(err, imported.error);
        return exitstatus::Failed;
    }
    const BankImport& result = *imported.result;
    const BankFormat format = result.format;
    // With --split every question taken is written: every change to one is
    // said.
    for (const auto& line : importReportLines(result, arguments.split ? ReportDetail::Whole
                                                                      : ReportDetail::Summarised)) {
        say(err, line);
    }
    if (result.parts.empty()) {
        say(err, "aucune question importable (format " + std::string(bankFormatName(format)) +
                     ") : aucun fichier n'est écrit.");
        return exitstatus::Failed;
    }
    std::size_t taken = 0;
    // Each part is saved on its own: a failure ends the import with the earlier parts already on
    // disk.
    for (std::size_t part = 1; part <= result.parts.size(); ++part) {
        const std::string name = splitPartName(arguments.questionnaire, part);
        const SaveOutcome saved = saveQuestionnaire(name, result.parts[part - 1]);
        if (!saved.saved) {
            say(err, saved.error);
            return exitstatus::Failed;
        }
        if (scale) {
            const SaveOutcome scaleSaved = saveGradingScaleFile(scalePathBeside(name), *scale);
            if (!scaleSaved.saved) {
                say(err, scaleSaved.error);
                return exitstatus::Failed;
            }
        }
        if (const auto sheets = answerFilesOf(name); !sheets.empty()) {
            say(err, plural(sheets.size(), "fichier de réponses", "fichiers de réponses") +
                         " de ce questionnaire dans son dossier : TALOVUE les note désormais avec "
                         "ce corrigé.");
        }
        const std::size_t count = result.parts[part - 1].questions.size();
        taken += count;
        if (result.parts.size() > 1) {
            say(err, plural(count, "question", "questions") + " dans " + name + ".");
        }
    }
    if (result.pastTwenty > 0) {
        say(err, "--split écrit les questions au-delà de la 20e dans d'autres questionnaires.");
    }
    say(err, plural(taken, "question importée", "questions importées") +
                 (result.parts.size() > 1
                      ? " en " + plural(result.parts.size(), "questionnaire", "questionnaires")
                      : " dans " + arguments.questionnaire) +
                 (result.leftOut.empty()
                      ? std::string(".")
                      : ", " + plural(result.leftOut.size(), "laissée", "laissées") + " de côté."));
    // A note on a question that was still taken does not lower the status; only a question left
    // out does.
    return result.leftOut.empty() ? exitstatus::Ok : exitstatus::Partial;
}

int runExport(const ExportArguments& arguments, std::ostream& out, std::ostream& errStream) {
    Messages err(errStream);
    if (!arguments.output.empty() && sameFile(arguments.questionnaire, arguments.output)) {
        say(err, "--output nomme le questionnaire exporté lui-même : rien n'est écrit.");
        return exitstatus::UsageError;
    }
    const auto opened = openQuestionnaire(arguments.questionnaire);
    if (!opened.questionnaire) {
        say(err, opened.error);
        return exitstatus::Failed;
    }
    if (opened.longerThanTwenty) {
        say(err, "le questionnaire a plus de 20 questions : seules les 20 premières, que "
                 "TALOVUE lit, sont exportées.");
    }
    if (opened.questionnaire->questions.empty()) {
        say(err, "le questionnaire " + arguments.questionnaire + " est vide : rien à exporter.");
        return exitstatus::Failed;
    }
    // The format must already be a known name, since the result is dereferenced at once.
    // parseTaloeditOptions turns an unknown or empty format into an error before an export.
    const BankFormat format = *bankFormatNamed(arguments.format);
    const BankExport result = exportQuestionBank(*opened.questionnaire, format);
    for (const auto& line : exportReportLines(result)) {
        say(err, line);
    }
    if (arguments.output.empty()) {
        // Only the bank goes to this stream. The flush comes before the test because a write error
        // may show only when the buffered bytes leave.
        out << result.bytes;
        out.flush();
        if (!out) {
            say(err, "impossible d'écrire sur la sortie standard.");
            return exitstatus::Failed;
        }
    } else {
        const SaveOutcome saved = saveFileAtomically(arguments.output, result.bytes, false);
        if (!saved.saved) {
            say(err, saved.error);
            return exitstatus::Failed;
        }
    }
    // Questions past the 20th were never given to the exporter, so they are missing from leftOut
    // and need their own test here.
    return result.leftOut.empty() && !opened.longerThanTwenty ? exitstatus::Ok
                                                              : exitstatus::Partial;
}

} // namespace talora::editor
