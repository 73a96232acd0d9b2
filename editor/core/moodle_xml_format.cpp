// Moodle XML, read as Moodle reads it: <question type="multichoice"> with
// its <questiontext>, <single> (true when absent) and its <answer
// fraction="..."> elements, and <question type="truefalse">; HTML and CDATA
// reduced to text.
#include "bank_reading.h"

#include <QXmlStreamReader>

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

class QuestionReader {
public:
    QuestionReader(QXmlStreamReader& xml, std::vector<BankNote>& notes)
        : xml_(xml), notes_(notes) {}

    Candidate read() {
        Candidate c;
        c.line = static_cast<int>(xml_.lineNumber());
        line_ = c.line;
        const QString type = xml_.attributes().value(QLatin1String("type")).toString();
        const bool multichoice = type == QLatin1String("multichoice");
        const bool trueFalse = type == QLatin1String("truefalse");
        if (!multichoice && !trueFalse) {
            c.reason = "question de type " + typeName(type) + ", pas à choix multiple";
        }
        int answers = 0;
        QString questionFormat = QStringLiteral("html");
        std::optional<bool> truth; // a true or false question's right answer
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (!multichoice && !trueFalse) {
                xml_.skipCurrentElement();
            } else if (name == QLatin1String("questiontext")) {
                questionFormat = formatOf(QStringLiteral("html"));
                c.text = reduced(textChild("de la question"), questionFormat, "de la question");
            } else if (name == QLatin1String("single")) {
                // Moodle's rule: "false", "0" or nothing is several answers.
                const QString value = xml_.readElementText().trimmed();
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
                if (!elementText().trimmed().isEmpty()) {
                    notes_.push_back({line_, "image de la question abandonnée"});
                }
            } else if (name == QLatin1String("generalfeedback") ||
                       name == QLatin1String("correctfeedback") ||
                       name == QLatin1String("partiallycorrectfeedback") ||
                       name == QLatin1String("incorrectfeedback") ||
                       name == QLatin1String("hint")) {
                const std::string what =
                    name == QLatin1String("hint")
                        ? std::string("indice abandonné")
                        : "rétroaction « " + name.toString().toStdString() + " » abandonnée";
                if (!plainTextOfMarkup(textChild("").toStdString()).empty()) {
                    notes_.push_back({line_, what});
                }
            } else {
                xml_.skipCurrentElement();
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

    // The text of the current element and of the elements inside it, read
    // one token at a time (never recursively, whatever the depth).
    QString elementText() {
        QString text;
        int depth = 0;
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                if (depth-- == 0) {
                    return text;
                }
                break;
            case QXmlStreamReader::Characters:
                text += xml_.text();
                break;
            default:
                break;
            }
        }
        return text;
    }

    // The <text> of the current element; a <feedback> inside is a note, and
    // so is a <file>.
    QString textChild(const std::string& whose, const std::string& feedbackNote = {}) {
        QString text;
        while (xml_.readNextStartElement()) {
            const auto name = xml_.name();
            if (name == QLatin1String("text")) {
                text = elementText();
            } else if (name == QLatin1String("feedback") && !feedbackNote.empty()) {
                if (!plainTextOfMarkup(textChild("").toStdString()).empty()) {
                    notes_.push_back({line_, feedbackNote});
                }
            } else if (name == QLatin1String("file")) {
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
    int line_ = 0;
};

} // namespace

namespace {

// Deeper than any question bank: a file nested further is refused before it
// is read.
constexpr int MaxDepth = 256;

struct Prescan {
    int tooDeepAt = 0; // the line where the file nests deeper than MaxDepth
    // Entities the file declares outside itself, which are never read: each
    // name with the line of its first use.
    std::vector<std::pair<std::string, int>> externalEntities;
};

Prescan prescan(const QString& text) {
    Prescan found;
    QXmlStreamReader xml(text);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > MaxDepth) {
            found.tooDeepAt = static_cast<int>(xml.lineNumber());
            return found;
        }
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
        if (token != QXmlStreamReader::DTD) {
            continue;
        }
        for (const auto& entity : xml.entityDeclarations()) {
            if (entity.systemId().isEmpty() && entity.publicId().isEmpty()) {
                continue;
            }
            const QString use = QLatin1Char('&') + entity.name().toString() + QLatin1Char(';');
            if (const auto at = text.indexOf(use); at >= 0) {
                const int line = static_cast<int>(QStringView(text).left(at).count(u'\n')) + 1;
                found.externalEntities.emplace_back(entity.name().toString().toStdString(), line);
            }
        }
    }
    return found;
}

// Qt's reader stops a file whose entities expand beyond its limit with an
// error of its own: said as what it is, not as a badly formed file.
bool entitiesTooLarge(const QXmlStreamReader& xml) {
    return xml.errorString().contains(QLatin1String("expansion limit"), Qt::CaseInsensitive);
}

} // namespace

std::vector<Candidate> readMoodleXml(std::string_view utf8, std::vector<BankNote>& notes,
                                     ImportProgress* progress) {
    std::vector<Candidate> out;
    // From text already decoded: an encoding the declaration names is not applied again.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const Prescan found = prescan(text);
    for (const auto& [name, line] : found.externalEntities) {
        notes.push_back({line, "entité « " + name +
                                   " » définie hors du fichier : jamais lue, "
                                   "son texte manque"});
    }
    if (const int line = found.tooDeepAt; line != 0) {
        out.push_back({line,
                       {},
                       {},
                       "le fichier XML imbrique plus de " + std::to_string(MaxDepth) +
                           " éléments les uns dans les autres : il n'est pas lu"});
        return out;
    }
    QXmlStreamReader xml(text);
    int questionLine = 0; // of the question being read, 0 between questions
    while (!xml.atEnd()) {
        xml.readNext();
        if (!goOn(progress, static_cast<std::size_t>(xml.characterOffset()),
                  static_cast<std::size_t>(text.size()))) {
            return out;
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("question")) {
            questionLine = static_cast<int>(xml.lineNumber());
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (type == QLatin1String("category")) {
                xml.skipCurrentElement();
                continue;
            }
            Candidate c = QuestionReader(xml, notes).read();
            if (!xml.hasError()) {
                out.push_back(std::move(c));
                questionLine = 0;
            }
        }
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
