// Moodle XML, read as Moodle reads it: <question type="multichoice"> with
// its <questiontext>, <single> (true when absent) and its <answer
// fraction="..."> elements, and <question type="truefalse">; HTML and CDATA
// reduced to text.
#include "ansi.h"
#include "bank_reading.h"
#include "host_io.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>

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
        const QString type = xml_.attributes().value(QLatin1String("type")).toString();
        const bool multichoice = type == QLatin1String("multichoice");
        const bool trueFalse = type == QLatin1String("truefalse");
        if (!multichoice && !trueFalse) {
            c.reason = "question de type " + typeName(type) + ", pas à choix multiple";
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
    // Set at the start of read(), so that notes made deeper down carry the question's line.
    int line_ = 0;
};

// The UTF-8 text of a bank for the XML reader, a piece at a time, never
// copied whole. The text is already decoded: the encoding its declaration
// names is blanked out (same length, same lines), so that it is not applied
// a second time.
class XmlText : public QIODevice {
public:
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override {
        return static_cast<qint64>(piece_.size() - served_) + QIODevice::bytesAvailable();
    }
    // How much of the source is read, for the progress.
    [[nodiscard]] virtual std::size_t done() const = 0;

protected:
    // The next piece of the text into `piece` (emptied first); false at its
    // end.
    virtual bool nextPiece(std::string& piece) = 0;

    qint64 readData(char* data, qint64 maxSize) override {
        if (served_ == piece_.size()) {
            served_ = 0;
            if (!nextPiece(piece_)) {
                piece_.clear();
                return 0;
            }
            if (first_) {
                first_ = false;
                blankEncoding(piece_);
            }
        }
        const auto n = std::min(piece_.size() - served_, static_cast<std::size_t>(maxSize));
        std::copy_n(piece_.data() + served_, n, data);
        served_ += n;
        return static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static void blankEncoding(std::string& text) {
        if (!startsWith(text, "<?xml")) {
            return;
        }
        const auto end = text.find("?>");
        const auto at = text.substr(0, end).find("encoding");
        if (end == std::string::npos || at == std::string::npos) {
            return;
        }
        const auto quote = text.find_first_of("\"'", at);
        const auto close = quote < end ? text.find(text[quote], quote + 1) : std::string::npos;
        if (close != std::string::npos && close < end) {
            std::fill(text.begin() + static_cast<long>(at),
                      text.begin() + static_cast<long>(close) + 1, ' ');
        }
    }

    std::string piece_;
    std::size_t served_ = 0;
    bool first_ = true;
};

constexpr std::size_t PieceSize = std::size_t{64} << 10;

// A text in memory.
class TextInMemory : public XmlText {
public:
    explicit TextInMemory(std::string_view utf8) : text_(utf8) { open(QIODevice::ReadOnly); }
    [[nodiscard]] std::size_t done() const override { return read_; }

protected:
    bool nextPiece(std::string& piece) override {
        if (read_ == text_.size()) {
            return false;
        }
        const auto n = std::min(PieceSize, text_.size() - read_);
        piece.assign(text_.substr(read_, n));
        read_ += n;
        return true;
    }

private:
    std::string_view text_;
    std::size_t read_ = 0;
};

// A file of UTF-8 or of Windows-1252, read from `fd` after its first
// `skip` bytes (a byte-order mark), at most MaxBankBytes of it.
class TextInFile : public XmlText {
public:
    TextInFile(int fd, bool windows1252, std::size_t skip)
        : fd_(fd), windows1252_(windows1252), skip_(skip), raw_(PieceSize, '\0') {
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] std::size_t done() const override { return read_; }
    // A read failed on the way: the text stops there.
    [[nodiscard]] bool failed() const { return failed_; }

protected:
    bool nextPiece(std::string& piece) override {
        piece.clear();
        while (piece.empty()) {
            const auto room = std::min(raw_.size(), MaxBankBytes - std::min(MaxBankBytes, read_));
            const ssize_t n = room == 0 ? 0 : hostio::readSome(fd_, raw_.data(), room);
            if (n <= 0) {
                failed_ = failed_ || n < 0;
                return false;
            }
            read_ += static_cast<std::size_t>(n);
            std::string_view got(raw_.data(), static_cast<std::size_t>(n));
            const auto skipped = std::min(skip_, got.size());
            got.remove_prefix(skipped);
            skip_ -= skipped;
            if (windows1252_) {
                piece = ansiToUtf8(got);
            } else {
                piece.assign(got);
            }
        }
        return true;
    }

private:
    int fd_;
    bool windows1252_;
    std::size_t skip_;
    std::string raw_;
    std::size_t read_ = 0;
    bool failed_ = false;
};

// Qt's reader stops a file whose entities expand beyond its limit with an
// error of its own: said as what it is, not as a badly formed file.
bool entitiesTooLarge(const QXmlStreamReader& xml) {
    return xml.errorString().contains(QLatin1String("expansion limit"), Qt::CaseInsensitive);
}

// The line of the first use of an entity ("&name;") in the text, if any.
using FirstUse = std::function<std::optional<int>(const std::string& use)>;

// Entities the file declares outside itself are never read: each is said
// with the line of its first use.
void noteExternalEntities(const QXmlStreamReader& xml, const FirstUse& firstUse,
                          std::vector<BankNote>& notes) {
    for (const auto& entity : xml.entityDeclarations()) {
        if (entity.systemId().isEmpty() && entity.publicId().isEmpty()) {
            continue;
        }
        const std::string name = entity.name().toString().toStdString();
        if (const auto line = firstUse("&" + name + ";")) {
            notes.push_back(
                {*line,
                 "entité « " + name + " » définie hors du fichier : jamais lue, son texte manque"});
        }
    }
}

// The first line where `use` occurs in the text: scanned a piece at a time,
// each piece with the end of the one before, so that a use across two
// pieces is found.
std::optional<int> firstUseIn(XmlText& text, const std::string& use) {
    QByteArray carry;
    int line = 1;
    for (;;) {
        const QByteArray piece = text.read(static_cast<qint64>(PieceSize));
        if (piece.isEmpty()) {
            return std::nullopt;
        }
        const QByteArray window = carry + piece;
        const std::string_view view(window.constData(), static_cast<std::size_t>(window.size()));
        if (const auto at = view.find(use); at != std::string_view::npos) {
            return line + static_cast<int>(
                              std::count(view.begin(), view.begin() + static_cast<long>(at), '\n'));
        }
        // Keep what a use could start with; count the lines of the rest.
        const auto keep = std::min<std::size_t>(use.size() - 1, view.size());
        line +=
            static_cast<int>(std::count(view.begin(), view.end() - static_cast<long>(keep), '\n'));
        carry = window.right(static_cast<qsizetype>(keep));
    }
}

// Reads the text's questions into the taker, in one pass.
void readQuestions(XmlText& device, std::size_t total, const FirstUse& firstUse,
                   CandidateTaker& taker, ImportProgress* progress) {
    std::vector<BankNote>& notes = taker.notes();
    QXmlStreamReader xml(&device);
    Tokens tokens(xml);
    std::size_t notesBeforeElements = notes.size();
    int questionLine = 0; // of the question being read, 0 between questions
    while (!xml.atEnd()) {
        const auto token = tokens.next();
        if (!goOn(progress, device.done(), total)) {
            return;
        }
        if (token == QXmlStreamReader::DTD) {
            noteExternalEntities(xml, firstUse, notes);
            notesBeforeElements = notes.size();
        }
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("question")) {
            questionLine = static_cast<int>(xml.lineNumber());
            if (xml.attributes().value(QLatin1String("type")) == QLatin1String("category")) {
                tokens.skipElement();
                continue;
            }
            const std::size_t firstNote = notes.size();
            Candidate c = QuestionReader(tokens, notes).read();
            if (!xml.hasError()) {
                taker.take(std::move(c), firstNote);
                questionLine = 0;
            }
        }
    }
    if (const int line = tokens.tooDeepAt(); line != 0) {
        // Nothing of such a file is taken, not even what came before.
        taker.forget(notesBeforeElements);
        taker.take({line,
                    {},
                    {},
                    "le fichier XML imbrique plus de " + std::to_string(MaxDepth) +
                        " éléments les uns dans les autres : il n'est pas lu"});
        return;
    }
    if (xml.hasError()) {
        const int at = static_cast<int>(xml.lineNumber());
        const std::string fault =
            entitiesTooLarge(xml)
                ? "le fichier XML développe ses entités au-delà de la limite permise"
                : "le fichier XML est mal formé";
        if (questionLine != 0) {
            taker.take({questionLine,
                        {},
                        {},
                        fault + " à la ligne " + std::to_string(at) +
                            " : cette question et la suite ne sont pas lues"});
        } else {
            taker.take({at, {}, {}, fault + " à cette ligne : la suite n'est pas lue"});
        }
    }
}

} // namespace

void readMoodleXml(std::string_view utf8, CandidateTaker& taker, ImportProgress* progress) {
    TextInMemory text(utf8);
    const FirstUse firstUse = [utf8](const std::string& use) -> std::optional<int> {
        const auto at = utf8.find(use);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        return static_cast<int>(
                   std::count(utf8.begin(), utf8.begin() + static_cast<long>(at), '\n')) +
               1;
    };
    readQuestions(text, utf8.size(), firstUse, taker, progress);
}

bool readMoodleXmlFile(const std::string& path, bool windows1252, std::size_t skip,
                       CandidateTaker& taker) {
    int fd = hostio::openRegularForReading(path);
    if (fd < 0) {
        return false;
    }
    TextInFile text(fd, windows1252, skip);
    // The uses of an entity are looked for in the file read again.
    bool failed = false;
    const FirstUse firstUse = [&](const std::string& use) -> std::optional<int> {
        int again = hostio::openRegularForReading(path);
        if (again < 0) {
            failed = true;
            return std::nullopt;
        }
        TextInFile scanned(again, windows1252, skip);
        const auto line = firstUseIn(scanned, use);
        failed = failed || scanned.failed();
        hostio::closeOnce(again);
        return line;
    };
    readQuestions(text, 0, firstUse, taker, nullptr);
    failed = failed || text.failed();
    return hostio::closeOnce(fd) && !failed;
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
