// Moodle XML, read as Moodle reads it: <question type="multichoice"> with
// its <questiontext>, <single> (true when absent) and its <answer
// fraction="..."> elements, and <question type="truefalse">; HTML and CDATA
// reduced to text.
#include "bank_reading.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace talora::editor::bank {
namespace {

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

// Deeper than any question bank: a file nested further is refused.
constexpr int MaxDepth = 256;

// The file's tokens one at a time, counting how deep the elements nest: every
// token the reader takes comes through here, so that a file nested deeper
// than MaxDepth stops the reading where it does, in one pass and without
// recursion.
class Tokens {
public:
    explicit Tokens(QXmlStreamReader& xml) : xml_(xml) {}

    QXmlStreamReader::TokenType next() {
        const auto token = xml_.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth_ > MaxDepth) {
            tooDeepAt_ = static_cast<int>(xml_.lineNumber());
            xml_.raiseError(QStringLiteral("too deep"));
            return QXmlStreamReader::Invalid;
        }
        if (token == QXmlStreamReader::EndElement) {
            --depth_;
        }
        return token;
    }

    // The next element inside the current one: false at the current one's
    // end (or on an error).
    bool nextStartElement() {
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
            }
        }
    }

    // To the end of the current element.
    void skipElement() {
        int inner = 0;
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++inner;
                break;
            case QXmlStreamReader::EndElement:
                if (inner-- == 0) {
                    return;
                }
                break;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return;
            default:
                break;
            }
        }
    }

    // The text of the current element and of the elements inside it, or,
    // with `flat`, of an element that holds only text (an element inside is
    // an error, as in a value like <single>).
    QString elementText(bool flat = false) {
        QString text;
        int inner = 0;
        for (;;) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                if (flat) {
                    xml_.raiseError(QStringLiteral("Expected character data."));
                    return text;
                }
                ++inner;
                break;
            case QXmlStreamReader::EndElement:
                if (inner-- == 0) {
                    return text;
                }
                break;
            case QXmlStreamReader::Characters:
                text += xml_.text();
                break;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return text;
            default:
                break;
            }
        }
    }

    QXmlStreamReader& xml() { return xml_; }
    // The line where the file nests deeper than MaxDepth, 0 if it does not.
    [[nodiscard]] int tooDeepAt() const { return tooDeepAt_; }

private:
    QXmlStreamReader& xml_;
    int depth_ = 0;
    int tooDeepAt_ = 0;
};

class QuestionReader {
public:
    QuestionReader(Tokens& tokens, std::vector<BankNote>& notes)
        : tokens_(tokens), xml_(tokens.xml()), notes_(notes) {}

    Candidate read() {
        Candidate c;
        c.line = static_cast<int>(xml_.lineNumber());
        line_ = c.line;
        const auto type = xml_.attributes().value(QLatin1String("type"));
        const bool multichoice = type == QLatin1String("multichoice");
        const bool trueFalse = type == QLatin1String("truefalse");
        if (!multichoice && !trueFalse) {
            c.reason = "question de type " + typeName(type.toString()) + ", pas à choix multiple";
        }
        int answers = 0;
        QString questionFormat = QStringLiteral("html");
        std::optional<bool> truth; // a true or false question's right answer
        while (tokens_.nextStartElement()) {
            const auto name = xml_.name();
            if (!multichoice && !trueFalse) {
                tokens_.skipElement();
            } else if (name == QLatin1String("questiontext")) {
                questionFormat = formatOf(QStringLiteral("html"));
                c.text = reduced(textChild("de la question"), questionFormat, "de la question");
            } else if (name == QLatin1String("single")) {
                // Moodle's rule: "false", "0" or nothing is several answers.
                const QString value = tokens_.elementText(true).trimmed();
                c.single = !(value == QLatin1String("false") || value.isEmpty() ||
                             value == QLatin1String("0"));
            } else if (name == QLatin1String("answer")) {
                ++answers;
                const QString fraction =
                    xml_.attributes().value(QLatin1String("fraction")).toString().trimmed();
                const QString format = formatOf(questionFormat);
                const auto weight = weightOf(fraction.toStdString());
                if (!weight && c.reason.empty()) {
                    c.reason = "fraction illisible à la réponse " + std::to_string(answers);
                }
                const std::string whose = "de la réponse " + std::to_string(answers);
                const QString text = textChild(whose, "rétroaction de la réponse " +
                                                          std::to_string(answers) + " abandonnée");
                if (trueFalse) {
                    // "true" and "false" name the answers; other texts are
                    // taken in the order true, false, as Moodle does.
                    const QString t = text.trimmed();
                    const bool isTrue =
                        t == QLatin1String("true") || (t != QLatin1String("false") && answers == 1);
                    const bool full = weight && std::abs(*weight - 100) < 0.0000001;
                    truth = isTrue ? full : !full;
                    continue;
                }
                c.answers.push_back(
                    {reduced(text, format, whose), weight ? *weight / 100 : 0, answers});
            } else if (name == QLatin1String("image") || name == QLatin1String("image_base64")) {
                if (!tokens_.elementText().trimmed().isEmpty()) {
                    notes_.push_back({line_, "image de la question abandonnée"});
                }
            } else if (name == QLatin1String("generalfeedback") ||
                       name == QLatin1String("correctfeedback") ||
                       name == QLatin1String("partiallycorrectfeedback") ||
                       name == QLatin1String("incorrectfeedback") ||
                       name == QLatin1String("hint")) {
                const bool hint = name == QLatin1String("hint");
                const std::string what =
                    hint ? std::string("indice abandonné")
                         : "rétroaction « " + name.toString().toStdString() + " » abandonnée";
                if (!plainTextOfMarkup(textChild("").toStdString()).empty()) {
                    notes_.push_back({line_, what});
                }
            } else {
                tokens_.skipElement();
            }
        }
        if (trueFalse && c.reason.empty()) {
            if (!truth) {
                c.reason = "question vrai ou faux sans réponse";
            } else {
                c.single = true;
                c.answers = {{"Vrai", *truth ? 1.0 : 0.0, 1}, {"Faux", *truth ? 0.0 : 1.0, 2}};
                notes_.push_back({line_, "question vrai ou faux : importée avec les deux "
                                         "propositions « Vrai » et « Faux »"});
            }
        }
        return c;
    }

private:
    std::string reduced(const QString& text, const QString& format, std::string_view whose) {
        const TextFormat kind = format == QLatin1String("plain_text") ? TextFormat::Plain
                                : format == QLatin1String("markdown") ? TextFormat::Markdown
                                                                      : TextFormat::Html;
        return textInFormat(text.toStdString(), kind, line_, whose, notes_);
    }

    QString formatOf(const QString& fallback) {
        const auto format = xml_.attributes().value(QLatin1String("format"));
        return format.isEmpty() ? fallback : format.toString();
    }

    // The <text> of the current element; a <feedback> inside is a note, and
    // so is a <file>.
    QString textChild(const std::string& whose, const std::string& feedbackNote = {}) {
        QString text;
        while (tokens_.nextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("text")) {
                text = tokens_.elementText();
            } else if (name == QLatin1String("feedback") && !feedbackNote.empty()) {
                if (!plainTextOfMarkup(textChild("").toStdString()).empty()) {
                    notes_.push_back({line_, feedbackNote});
                }
            } else if (name == QLatin1String("file")) {
                if (!whose.empty()) {
                    notes_.push_back({line_, "fichier joint au texte " + whose + " abandonné"});
                }
                tokens_.skipElement();
            } else {
                tokens_.skipElement();
            }
        }
        return text;
    }

    Tokens& tokens_;
    QXmlStreamReader& xml_;
    std::vector<BankNote>& notes_;
    int line_ = 0;
};

// The UTF-8 text of a bank for the XML reader, read a piece at a time, never
// copied whole. The text is already decoded: the encoding its declaration
// names is blanked out (same length, same lines), so that it is not applied
// a second time.
class DecodedXml : public QIODevice {
public:
    explicit DecodedXml(std::string_view utf8) : text_(utf8) {
        if (startsWith(text_, "<?xml")) {
            const auto end = text_.find("?>");
            const auto at = text_.substr(0, end).find("encoding");
            if (end != std::string_view::npos && at != std::string_view::npos) {
                const auto quote = text_.find_first_of("\"'", at);
                const auto close =
                    quote < end ? text_.find(text_[quote], quote + 1) : std::string_view::npos;
                if (close != std::string_view::npos && close < end) {
                    blankFrom_ = at;
                    blankTo_ = close + 1;
                }
            }
        }
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override {
        return static_cast<qint64>(text_.size() - read_) + QIODevice::bytesAvailable();
    }
    [[nodiscard]] std::size_t done() const { return read_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const auto n = std::min(text_.size() - read_, static_cast<std::size_t>(maxSize));
        std::copy_n(text_.data() + read_, n, data);
        for (std::size_t i = std::max(read_, blankFrom_); i < std::min(read_ + n, blankTo_); ++i) {
            data[i - read_] = ' ';
        }
        read_ += n;
        return static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::string_view text_;
    std::size_t read_ = 0;
    std::size_t blankFrom_ = 0;
    std::size_t blankTo_ = 0;
};

// Qt's reader stops a file whose entities expand beyond its limit with an
// error of its own: said as what it is, not as a badly formed file.
bool entitiesTooLarge(const QXmlStreamReader& xml) {
    return xml.errorString().contains(QLatin1String("expansion limit"), Qt::CaseInsensitive);
}

// Entities the file declares outside itself are never read: each is said
// with the line of its first use.
void noteExternalEntities(const QXmlStreamReader& xml, std::string_view utf8,
                          std::vector<BankNote>& notes) {
    for (const auto& entity : xml.entityDeclarations()) {
        if (entity.systemId().isEmpty() && entity.publicId().isEmpty()) {
            continue;
        }
        const std::string name = entity.name().toString().toStdString();
        if (const auto at = utf8.find("&" + name + ";"); at != std::string_view::npos) {
            const auto line = std::count(utf8.begin(), utf8.begin() + static_cast<long>(at), '\n');
            notes.push_back(
                {static_cast<int>(line) + 1,
                 "entité « " + name + " » définie hors du fichier : jamais lue, son texte manque"});
        }
    }
}

} // namespace

std::vector<Candidate> readMoodleXml(std::string_view utf8, std::vector<BankNote>& notes,
                                     ImportProgress* progress) {
    std::vector<Candidate> out;
    DecodedXml device(utf8);
    QXmlStreamReader xml(&device);
    Tokens tokens(xml);
    std::size_t notesBeforeElements = notes.size();
    int questionLine = 0; // of the question being read, 0 between questions
    while (!xml.atEnd()) {
        const auto token = tokens.next();
        if (!goOn(progress, device.done(), utf8.size())) {
            return out;
        }
        if (token == QXmlStreamReader::DTD) {
            noteExternalEntities(xml, utf8, notes);
            notesBeforeElements = notes.size();
        }
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("question")) {
            questionLine = static_cast<int>(xml.lineNumber());
            if (xml.attributes().value(QLatin1String("type")) == QLatin1String("category")) {
                tokens.skipElement();
                continue;
            }
            Candidate c = QuestionReader(tokens, notes).read();
            if (!xml.hasError()) {
                out.push_back(std::move(c));
                questionLine = 0;
            }
        }
    }
    if (const int line = tokens.tooDeepAt(); line != 0) {
        // Nothing of such a file is taken, not even what came before.
        notes.resize(notesBeforeElements);
        out.clear();
        out.push_back({line,
                       {},
                       {},
                       "le fichier XML imbrique plus de " + std::to_string(MaxDepth) +
                           " éléments les uns dans les autres : il n'est pas lu"});
        return out;
    }
    if (xml.hasError()) {
        const int at = static_cast<int>(xml.lineNumber());
        const std::string fault =
            entitiesTooLarge(xml)
                ? "le fichier XML développe ses entités au-delà de la limite permise"
                : "le fichier XML est mal formé";
        if (questionLine != 0) {
            out.push_back({questionLine,
                           {},
                           {},
                           fault + " à la ligne " + std::to_string(at) +
                               " : cette question et la suite ne sont pas lues"});
        } else {
            out.push_back({at, {}, {}, fault + " à cette ligne : la suite n'est pas lue"});
        }
    }
    return out;
}

namespace {

QString qs(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

void writeXmlQuestion(QXmlStreamWriter& xml, int number, const std::string& text,
                      const std::vector<Filled>& filled) {
    const std::size_t correct = correctCount(filled);
    const std::size_t wrong = filled.size() - correct;
    xml.writeComment(QStringLiteral(" question: %1 ").arg(number));
    xml.writeStartElement(QStringLiteral("question"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
    xml.writeStartElement(QStringLiteral("name"));
    xml.writeTextElement(QStringLiteral("text"), qs(defaultQuestionName(text)));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("questiontext"));
    xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
    xml.writeTextElement(QStringLiteral("text"), qs(text));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("single"),
                         correct == 1 ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
    for (const auto& f : filled) {
        xml.writeStartElement(QStringLiteral("answer"));
        const std::string fraction =
            correct == 1 ? (f.correct ? "100" : "0") : weightOfProposal(f, correct, wrong);
        xml.writeAttribute(QStringLiteral("fraction"), qs(fraction));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
        xml.writeTextElement(QStringLiteral("text"), qs(f.text));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace talora::editor::bank
