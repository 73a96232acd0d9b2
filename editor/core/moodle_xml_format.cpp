// Moodle XML, read as Moodle reads it: <question type="multichoice"> with
// its <questiontext> and its <answer fraction="..."> elements; HTML and CDATA
// reduced to text.
#include "bank_reading.h"

#include <QXmlStreamReader>

#include <charconv>

namespace talora::editor::bank {
namespace {

// Gives the French name used in the refusal message; a type outside the table is shown under its
// own name in guillemets.
std::string typeName(const QString& type) {
    static const std::pair<const char*, const char*> names[] = {
        {"truefalse", "vrai ou faux"},      {"shortanswer", "réponse courte"},
        {"essay", "texte libre (essai)"},   {"matching", "appariement"},
        {"numerical", "numérique"},         {"description", "description"},
        {"cloze", "texte à trous (cloze)"}, {"ddwtos", "glisser-déposer"},
        {"calculated", "calculée"},         {"randomsamatch", "appariement aléatoire"}};
    for (const auto& [name, french] : names) {
        if (type == QLatin1String(name)) {
            return french;
        }
    }
    return "« " + type.toStdString() + " »";
}

// Reads one question element from a stream shared with the caller. It keeps references to the
// stream and the notes, so both must outlive it.
class QuestionReader {
public:
    QuestionReader(QXmlStreamReader& xml, std::vector<BankNote>& notes)
        : xml_(xml), notes_(notes) {}

    // Expects the stream on the question's start tag and, if the XML is well formed, leaves it on
    // the matching end tag, from where the caller's loop goes on. A type other than multichoice
    // sets the reason first, but its children are still skipped one by one to get there.
    Candidate read() {
        Candidate c;
        c.line = static_cast<int>(xml_.lineNumber());
        line_ = c.line;
        const QString type = xml_.attributes().value(QLatin1String("type")).toString();
        const bool multichoice = type == QLatin1String("multichoice");
        if (!multichoice) {
            c.reason = "question de type " + typeName(type) + ", pas à choix multiple";
        }
        int answers = 0;
        // Each branch must consume its child up to the end tag. Otherwise the next call would step
        // into that child's own children or stop at its end, and the rest of the question would be
        // lost.
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (!multichoice) {
                xml_.skipCurrentElement();
            } else if (name == QLatin1String("questiontext")) {
                // The attributes belong to the current start tag, so the format is read before
                // textChild moves the stream on.
                const QString format = formatOf(QStringLiteral("html"));
                c.text = reduced(textChild("de la question"), format, "de la question");
            } else if (name == QLatin1String("answer")) {
                ++answers;
                const QString fraction =
                    xml_.attributes().value(QLatin1String("fraction")).toString().trimmed();
                const QString format = formatOf(QStringLiteral("html"));
                const auto weight = fractionOf(fraction);
                // Only the first unreadable fraction sets the reason. Reading continues, so that
                // the stream still reaches the end of the question and later answers keep their
                // numbers.
                if (!weight && c.reason.empty()) {
                    c.reason = "fraction illisible à la réponse " + std::to_string(answers);
                }
                CandidateAnswer answer;
                // Any fraction above 0 makes the answer correct, so partial credit of 50 counts
                // like 100. A negative or unreadable one makes it wrong.
                answer.correct = weight && *weight > 0;
                const std::string whose = "de la réponse " + std::to_string(answers);
                answer.text = reduced(textChild(whose, "rétroaction de la réponse " +
                                                           std::to_string(answers) + " abandonnée"),
                                      format, whose);
                c.answers.push_back(std::move(answer));
            } else if (name == QLatin1String("generalfeedback") ||
                       name == QLatin1String("correctfeedback") ||
                       name == QLatin1String("partiallycorrectfeedback") ||
                       name == QLatin1String("incorrectfeedback") ||
                       name == QLatin1String("hint")) {
                // Built before textChild is called, because name is a view into the reader's data
                // and does not outlast the next read.
                const std::string what =
                    name == QLatin1String("hint")
                        ? std::string("indice abandonné")
                        : "rétroaction « " + name.toString().toStdString() + " » abandonnée";
                // Feedback that holds only markup and no text is dropped without a note.
                if (!plainTextOfMarkup(textChild("").toStdString()).empty()) {
                    notes_.push_back({line_, what});
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
        return c;
    }

private:
    // Only plain_text bypasses the markup reduction; other formats are treated like HTML.
    std::string reduced(const QString& text, const QString& format, std::string_view whose) {
        if (format == QLatin1String("plain_text")) {
            return normalizeSpaces(text.toStdString(), false);
        }
        return plainTextNoted(text.toStdString(), line_, whose, notes_);
    }

    QString formatOf(const QString& fallback) {
        const auto format = xml_.attributes().value(QLatin1String("format"));
        return format.isEmpty() ? fallback : format.toString();
    }

    static std::optional<double> fractionOf(const QString& text) {
        return weightOf(text.toStdString());
    }

    // The <text> of the current element; a <feedback> inside is a note, and
    // so is a <file>.
    QString textChild(const std::string& whose, const std::string& feedbackNote = {}) {
        // If the element has several text children, the last one wins; with none the result is
        // empty.
        QString text;
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("text")) {
                // Tags written directly inside the text, neither escaped nor in CDATA, would be an
                // error in the default mode. Here their content is kept and the tags are lost.
                text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == QLatin1String("feedback") && !feedbackNote.empty()) {
                if (!plainTextOfMarkup(textChild("").toStdString()).empty()) {
                    notes_.push_back({line_, feedbackNote});
                }
            } else if (name == QLatin1String("file")) {
                // An empty whose suppresses the note, but the file element must still be skipped.
                if (!whose.empty()) {
                    notes_.push_back({line_, "fichier joint au texte " + whose + " abandonné"});
                }
                xml_.skipCurrentElement();
            } else {
                xml_.skipCurrentElement();
            }
        }
        return text;
    }

    QXmlStreamReader& xml_;
    std::vector<BankNote>& notes_;
    // Set at the start of read(), so that notes made deeper down carry the question's line.
    int line_ = 0;
};

} // namespace

// Walks the whole document and hands each question element, at whatever depth, to its own
// QuestionReader. An XML error ends the loop, since atEnd() then becomes true, and is reported as
// one last candidate that has only a line and a reason.
std::vector<Candidate> readMoodleXml(std::string_view utf8, std::vector<BankNote>& notes) {
    std::vector<Candidate> out;
    // From text already decoded: an encoding the declaration names is not applied again.
    QXmlStreamReader xml(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    int questionLine = 0; // of the question being read, 0 between questions
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("question")) {
            questionLine = static_cast<int>(xml.lineNumber());
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // A category is written as a question element too, but it yields no candidate, not
            // even a refused one.
            if (type == QLatin1String("category")) {
                xml.skipCurrentElement();
                continue;
            }
            Candidate c = QuestionReader(xml, notes).read();
            // After an error the candidate may be half read, so it is dropped. questionLine stays
            // set, which lets the report below point at the start of that question.
            if (!xml.hasError()) {
                out.push_back(std::move(c));
                questionLine = 0;
            }
        }
    }
    if (xml.hasError()) {
        // The error's own line goes into the message when a question was cut short; otherwise it
        // is the line of the candidate itself.
        const int at = static_cast<int>(xml.lineNumber());
        if (questionLine != 0) {
            out.push_back({questionLine,
                           {},
                           {},
                           "le fichier XML est mal formé à la ligne " + std::to_string(at) +
                               " : cette question et la suite ne sont pas lues"});
        } else {
            out.push_back({at,
                           {},
                           {},
                           "le fichier XML est mal formé à cette ligne : la suite n'est pas lue"});
        }
    }
    return out;
}

} // namespace talora::editor::bank
