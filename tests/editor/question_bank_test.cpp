// GIFT, Aiken and Moodle XML in and out: what becomes a question, what is
// left out (with its line and its reason), and export then import.
#include "ansi.h"
#include "question_bank.h"
#include "sample_class.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace talora;
using namespace talora::editor;

namespace {

// A question as "text|answer|*correct answer|...", UTF-8.
std::string shown(const EditedQuestion& q) {
    std::string out = ansiToUtf8(q.text);
    for (const auto& p : q.proposals) {
        // Unused slots are skipped, so a gap between proposals does not show. An empty slot marked
        // correct still does, as "|*".
        if (!p.text.empty() || p.correct) {
            out += std::string("|") + (p.correct ? "*" : "") + ansiToUtf8(p.text);
        }
    }
    return out;
}

std::vector<std::string> shown(const EditedQuestionnaire& q) {
    std::vector<std::string> out;
    for (const auto& x : q.questions) {
        out.push_back(shown(x));
    }
    return out;
}

// "line: reason" of each question left out.
std::vector<std::string> leftOut(const std::vector<LeftOutQuestion>& list) {
    std::vector<std::string> out;
    for (const auto& l : list) {
        out.push_back(std::to_string(l.line) + ": " + l.reason);
    }
    return out;
}

// One import and everything expected from it: the questions kept, those left out, and the notes on
// what was dropped from questions that were kept.
struct Case {
    const char* name;
    BankFormat format;
    std::string input;
    std::vector<std::string> questions;
    std::vector<std::string> leftOut;
    // Defaults to none, so a case that omits it also asserts that the import had nothing to say.
    std::vector<std::string> notes = {};
};

std::vector<std::string> notesOf(const BankImport& r) {
    std::vector<std::string> out;
    for (const auto& n : r.notes) {
        out.push_back(std::to_string(n.line) + ": " + n.text);
    }
    return out;
}

void check(const Case& c) {
    // Puts the case's name in each failure below; all cases of a format share one test.
    SCOPED_TRACE(c.name);
    const BankImport r = importQuestionBank(c.input, c.format);
    // Whole lists are compared in order, so an extra question or reason fails just as a missing
    // one does. EXPECT lets all three lists be reported for the same case.
    EXPECT_EQ(shown(r.questionnaire), c.questions);
    EXPECT_EQ(leftOut(r.leftOut), c.leftOut);
    EXPECT_EQ(notesOf(r), c.notes);
}

const BankFormat Gift = BankFormat::Gift;
const BankFormat Aiken = BankFormat::Aiken;
const BankFormat Xml = BankFormat::MoodleXml;

} // namespace

// Braces hold the answers, "=" marks a right one and "~" a wrong one. A weight overrides the sign:
// ~%50%France is correct, ~%0%Japon and ~%-100%Chine are not. A question needs a "~" to be
// multiple choice: {=Paris =paris} is a short-answer question, while {~a ~b} is kept although
// nothing in it is correct. Text after the closing brace turns the braces into a blank of five
// underscores.
TEST(GiftImport, Cases) {
    const Case cases[] = {
        {"single answer, title, comments, category",
         Gift,
         "// un commentaire\n$CATEGORY: $course$/Géo\n\n::Q1:: Capitale de la France ? {\n"
         "  ~Lyon\n  =Paris\n  ~Marseille\n}\n",
         {"Capitale de la France ?|Lyon|*Paris|Marseille"},
         {}},
        {"weights: above 0 is correct",
         Gift,
         "Pays d'Europe ? {~%50%France ~%50%Italie ~%-100%Chine ~%0%Japon}",
         {"Pays d'Europe ?|*France|*Italie|Chine|Japon"},
         {}},
        {"escapes",
         Gift,
         "Que vaut 1 \\= 1 \\{vrai\\} \\: \\# \\~ \\\\ ? {=oui \\~ sûr ~non}",
         {"Que vaut 1 = 1 {vrai} : # ~ \\ ?|*oui ~ sûr|non"},
         {}},
        {"html and moodle reduced, plain kept",
         Gift,
         "[html]<p>La <b>Seine</b> &amp; la Loire&nbsp;?</p>{=<i>oui</i> ~non}\n\n"
         "Texte  <b>brut</b> {~a =b}\n\n"
         "[plain]Texte  <b>brut</b> {~a =b}\n",
         {"La Seine & la Loire\u00a0?|*oui|non", "Texte brut|a|*b", "Texte  <b>brut</b>|a|*b"},
         {}},
        {"feedback dropped with a note",
         Gift,
         "Q ? {=a#bien vu ~b#non ~c}\n\nQ2 ? {=a ~b ####bravo}",
         {"Q ?|*a|b|c", "Q2 ?|*a|b"},
         {},
         {"1: rétroaction de la réponse 1 abandonnée", "1: rétroaction de la réponse 2 abandonnée",
          "3: rétroaction générale abandonnée"}},
        {"what markup loses besides its tags is said; an unclosed script keeps the rest",
         Gift,
         "[html]Quel pays a ce drapeau ? <img src=\"d.png\"><IMG src=\"e.png\"> "
         "{=la France ~<img src\\=\"i.png\">l'Italie}\n\n"
         "[html]Avant <script>var x; après, la question ? {=a ~b}\n\n"
         "[html]<style>b</style>Propre ? {=a ~b}\n\n"
         "[plain]Brut <img src=\"p.png\"> ? {=a ~b}\n",
         {"Quel pays a ce drapeau ?|*la France|l'Italie", "Avant var x; après, la question ?|*a|b",
          "Propre ?|*a|b", "Brut <img src=\"p.png\"> ?|*a|b"},
         {},
         {"1: texte de la question : image abandonnée",
          "1: texte de la réponse 2 : image abandonnée",
          "3: texte de la question : balise « script » sans fin : la suite est gardée"}},
        {"missing word",
         Gift,
         "Paris est la capitale de la {=France ~Belgique} depuis longtemps.",
         {"Paris est la capitale de la _____ depuis longtemps.|*France|Belgique"},
         {}},
        {"other question types left out, as Moodle reads them",
         Gift,
         "Réponse courte {=Paris}\n\n"
         "Plusieurs réponses courtes {=Paris =paris}\n\n"
         "Essai {}\n\n"
         "Vrai {T}\n\n"
         "Faux {FALSE#non}\n\n"
         "Appariement {=a -> 1 =b -> 2}\n\n"
         "Numérique {#3.14:0.01}\n\n"
         "Une description sans accolades\n\n"
         "Accolade ouverte {~a =b\n\n"
         "Q1 {=a ~b}\nQ2 {=c ~d}\n",
         {},
         {"1: question à réponse courte, pas à choix multiple",
          "3: question à réponse courte, pas à choix multiple",
          "5: question à texte libre (essai), pas à choix multiple",
          "7: question vrai ou faux, pas à choix multiple",
          "9: question vrai ou faux, pas à choix multiple",
          "11: question d'appariement, pas à choix multiple",
          "13: question numérique, pas à choix multiple",
          "15: pas de réponses entre accolades (une description, pas une question)",
          "17: accolade fermante « } » manquante",
          "19: deux paires d'accolades : une ligne vide doit séparer deux questions"}},
        {"what a record cannot hold",
         Gift,
         "Neuf ? {=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9}\n\n"
         "Grec α ? {=a ~b}\n\n"
         "Q ? {=" +
             std::string(109, 'x') + " ~b}\n\n" + std::string(256, 'q') +
             " {=a ~b}\n\n"
             "Huit ? {=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8}\n\n"
             "Vide ? {=a ~ }\n\n"
             "Euro € et œ ? {=oui ~non}\n",
         {"Huit ?|*1|2|3|4|5|6|7|8", "Euro € et œ ?|*oui|non"},
         {"1: plus de 8 réponses (9)",
          "3: le caractère « α » (U+03B1) du texte de la question n'existe pas en Windows-1252",
          "5: texte de la réponse 1 trop long (109 octets pour 108)",
          "7: texte de la question trop long (256 octets pour 255)", "11: la réponse 2 est vide"}},
        {"no correct answer is still a question", Gift, "Aucune ? {~a ~b}", {"Aucune ?|a|b"}, {}},
    };
    // The size cases sit on both sides of each limit where it matters: eight answers pass and nine
    // do not, 109 bytes are refused for a proposal and 256 for a question. A question that does
    // not fit is left out whole, never shortened, and the ones after it are still read. Reasons
    // and notes carry the line where their question starts.
    for (const auto& c : cases) {
        check(c);
    }
}

TEST(AikenImport, Cases) {
    // A key is refused unless it names exactly one existing answer: C when there are only A and B,
    // "A, B", or a letter carried by two answers. The last case checks that neither the byte-order
    // mark nor the carriage returns end up in the texts.
    const Case cases[] = {
        {"letters with point or parenthesis",
         Aiken,
         "Capitale de la France ?\nA. Lyon\nB) Paris\nC. Marseille\nANSWER: B\n\n"
         "Plus grand océan ?\nA. Atlantique\nB. Pacifique\nANSWER:A\n\n"
         "Minuscule ?\nA. a\nB. b\nANSWER : b\n",
         {"Capitale de la France ?|Lyon|*Paris|Marseille",
          "Plus grand océan ?|*Atlantique|Pacifique", "Minuscule ?|a|*b"},
         {}},
        {"a question without its ANSWER line, then a good one",
         Aiken,
         "Sans clé ?\nA. oui\nB. non\n\nAvec clé ?\nA. oui\nB. non\nANSWER: A\n\n"
         "Fin sans clé ?\nA. x\nB. y\n",
         {"Avec clé ?|*oui|non"},
         {"1: question Aiken sans sa ligne ANSWER:", "10: question Aiken sans sa ligne ANSWER:"}},
        {"bad keys",
         Aiken,
         "Q1 ?\nA. a\nB. b\nANSWER: C\n\nQ2 ?\nA. a\nB. b\nANSWER: A, B\n\nANSWER: A\n\n"
         "Q3 ?\nA. a\nA. b\nANSWER: A\n",
         {},
         {"1: la lettre C de ANSWER: ne désigne aucune réponse",
          "6: la ligne ANSWER: ne donne pas une seule lettre", "11: ligne ANSWER: sans question",
          "13: deux réponses portent la lettre A"}},
        {"CR LF and a byte-order mark",
         Aiken,
         "\xEF\xBB\xBFÉté ?\r\nA. chaud\r\nB. froid\r\nANSWER: A\r\n",
         {"Été ?|*chaud|froid"},
         {}},
    };
    for (const auto& c : cases) {
        check(c);
    }
}

TEST(MoodleXmlImport, Cases) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    const Case cases[] = {
        {"multichoice, CDATA, entities, fractions",
         Xml,
         head + "<question type=\"category\"><category><text>$course$/x</text></category>"
                "</question>\n"
                "<question type=\"multichoice\">\n"
                "<name><text>Q1</text></name>\n"
                "<questiontext format=\"html\"><text><![CDATA[<p>Capitale de l'<b>Italie</b>"
                "&nbsp;?</p>]]></text></questiontext>\n"
                "<generalfeedback format=\"html\"><text>Rome, bien sûr</text></generalfeedback>\n"
                "<single>true</single>\n"
                "<answer fraction=\"100\" format=\"html\"><text>Rome</text>"
                "<feedback><text>Oui</text></feedback></answer>\n"
                "<answer fraction=\"0\"><text>Milan &amp; Turin</text></answer>\n"
                "<answer fraction=\"-50\"><text>Naples</text></answer>\n"
                "</question>\n"
                "<question type=\"multichoice\">\n"
                "<questiontext format=\"plain_text\"><text>a  &lt;b&gt;</text></questiontext>\n"
                "<answer fraction=\"33.33333\"><text>x</text></answer>\n"
                "<answer fraction=\"33.33333\"><text>y</text></answer>\n"
                "<answer fraction=\"0\"><text>z</text></answer>\n"
                "</question>\n</quiz>\n",
         {"Capitale de l'Italie\u00a0?|*Rome|Milan & Turin|Naples", "a  <b>|*x|*y|z"},
         {},
         {"4: rétroaction « generalfeedback » abandonnée",
          "4: rétroaction de la réponse 1 abandonnée"}},
        {"images and media in the markup are said",
         Xml,
         head + "<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA["
                "Quel drapeau ? <img src=\"https://exemple.fr/d.png\"> <video src=\"v.mp4\">"
                "</video>]]></text></questiontext>\n"
                "<answer fraction=\"100\"><text><![CDATA[<img src=\"f.png\"> France]]></text>"
                "</answer>\n<answer fraction=\"0\"><text>Italie</text></answer>\n"
                "</question>\n</quiz>\n",
         {"Quel drapeau ?|*France|Italie"},
         {},
         {"3: texte de la question : image abandonnée",
          "3: texte de la question : élément « video » abandonné",
          "3: texte de la réponse 1 : image abandonnée"}},
        {"other types and a broken file",
         Xml,
         head + "<question type=\"truefalse\"><questiontext><text>Vrai ?</text></questiontext>"
                "<answer fraction=\"100\"><text>true</text></answer></question>\n"
                "<question type=\"shortanswer\"><questiontext><text>Nom ?</text></questiontext>"
                "</question>\n"
                "<question type=\"multichoice\"><questiontext><text>Bon ?</text></questiontext>"
                "<answer fraction=\"100\"><text>oui</text></answer></question>\n"
                "<question type=\"multichoice\"><questiontext><text>Cassé</text>\n"
                "</quiz>\n",
         {"Bon ?|*oui"},
         {"3: question de type vrai ou faux, pas à choix multiple",
          "4: question de type réponse courte, pas à choix multiple",
          "6: le fichier XML est mal formé à la ligne 7 : cette question et la suite ne sont pas "
          "lues"}},
    };
    for (const auto& c : cases) {
        check(c);
    }
}

TEST(BankImport, NotUtf8IsReadAsWindows1252AndSaysSo) {
    // The bytes E9, E8 and 80 do not form valid UTF-8 here, so the whole input is read as
    // Windows-1252, where 80 is the euro sign.
    const auto r = importQuestionBank("Caf\xE9 ? {=cr\xE8me ~th\x80}", Gift);
    EXPECT_TRUE(r.readAsWindows1252);
    EXPECT_EQ(shown(r.questionnaire), (std::vector<std::string>{"Café ?|*crème|th€"}));
    // The same word in valid UTF-8 must not raise the flag.
    EXPECT_FALSE(importQuestionBank("Café ? {=a ~b}", Gift).readAsWindows1252);
}

TEST(BankImport, PastTheTwentiethImportableQuestion) {
    // An essay question at the front is left out and must not use up one of the twenty places.
    std::string bank = "Sans réponse {}\n\n";
    for (int i = 1; i <= 22; ++i) {
        bank += "Q" + std::to_string(i) + " {=a ~b}\n\n";
    }
    const auto r = importQuestionBank(bank, Gift);
    ASSERT_EQ(r.questionnaire.questions.size(), 20u);
    EXPECT_EQ(r.questionnaire.questions.back().text, "Q20");
    EXPECT_EQ(leftOut(r.leftOut),
              (std::vector<std::string>{"1: question à texte libre (essai), pas à choix multiple",
                                        "43: au-delà de la 20e question importable",
                                        "45: au-delà de la 20e question importable"}));
}

TEST(BankImport, FormatFromExtensionThenContent) {
    // The extension wins over the content, whatever its case: this text alone would pass for
    // Aiken.
    EXPECT_EQ(detectBankFormat("/x/banque.GIFT", "ANSWER: A"), Gift);
    EXPECT_EQ(detectBankFormat("banque.xml", ""), Xml);
    // With an extension that settles nothing, the content decides, after skipping a byte-order
    // mark and leading spaces.
    EXPECT_EQ(detectBankFormat("banque.txt", "\xEF\xBB\xBF  <?xml version='1.0'?><quiz/>"), Xml);
    EXPECT_EQ(detectBankFormat("banque.txt", "Q ?\nA. a\nB. b\nANSWER: A\n"), Aiken);
    // A brace within a comment comes first; the text is still taken for GIFT.
    EXPECT_EQ(detectBankFormat("banque.txt", "// {\nQ ? {=a ~b}\n"), Gift);
    EXPECT_EQ(bankFormatNamed("Moodle-XML"), Xml);
    // An unknown name gives an empty result rather than a default format.
    EXPECT_FALSE(bankFormatNamed("qti"));
}

TEST(BankExport, AikenNeverGuessesAKey) {
    EditedQuestionnaire q;
    // One question for each number of correct proposals that matters: one, two and none. Aiken has
    // room for a single letter, so only the first is written.
    q.questions.resize(3);
    q.questions[0].text = "Un ?";
    q.questions[0].proposals[0] = {"a", true};
    q.questions[0].proposals[1] = {"b", false};
    q.questions[1].text = "Deux ?";
    q.questions[1].proposals[0] = {"a", true};
    q.questions[1].proposals[1] = {"b", true};
    q.questions[2].text = "Aucune ?";
    q.questions[2].proposals[0] = {"a", false};
    const auto e = exportQuestionBank(q, Aiken);
    EXPECT_EQ(e.bytes, "Un ?\nA. a\nB. b\nANSWER: A\n\n");
    // On export the number is the question's rank in the questionnaire, not a line of the file.
    EXPECT_EQ(leftOut(e.leftOut),
              (std::vector<std::string>{"2: 2 propositions correctes : Aiken n'en tient qu'une",
                                        "3: aucune proposition correcte : Aiken en veut une"}));
}

TEST(BankExport, ThenImportGivesTheSameQuestionnaire) {
    // The sample class, and questions that test the writers' escapes.
    EditedQuestionnaire q;
    // The samples are UTF-8 while the model holds Windows-1252, hence the conversion of each text.
    for (const auto& s : samples::geographyQuestions()) {
        EditedQuestion e;
        e.text = ansi(s.text);
        for (std::size_t k = 0; k < s.proposals.size(); ++k) {
            e.proposals[k] = {ansi(s.proposals[k].text), s.proposals[k].correct};
        }
        q.questions.push_back(e);
    }
    EditedQuestion odd;
    // Holds GIFT's special characters, a tag and an entity that must come back as plain text, and
    // a double space that a reduction of markup would shrink to one.
    odd.text = ansi("Les signes ~ = # { } : \\ et <b>&amp;</b>  doublés ?");
    // Would read as a GIFT weight if its percent signs were written at the start of the answer
    // unprotected.
    odd.proposals[0] = {ansi("%50% de « oui »"), true};
    // This proposal and the next look like an Aiken answer line and an Aiken key once taken out of
    // their place.
    odd.proposals[1] = {ansi("A. une fausse lettre"), false};
    odd.proposals[2] = {ansi("ANSWER: B"), false};
    q.questions.push_back(odd);
    EditedQuestion alone;
    alone.text = "Seule ?";
    // A single correct proposal: written simply as {=oui}, it would be imported as a short-answer
    // question and left out.
    alone.proposals[0] = {"oui", true};
    q.questions.push_back(alone);
    // Aiken holds the questions with one correct proposal, and lists the others.
    EditedQuestionnaire single;
    std::size_t several = 0;
    for (const auto& x : q.questions) {
        const auto n = std::count_if(x.proposals.begin(), x.proposals.end(),
                                     [](const EditedProposal& p) { return p.correct; });
        // Zero correct proposals count with several here, since Aiken can write neither.
        if (n == 1) {
            single.questions.push_back(x);
        } else {
            ++several;
        }
    }
    // Ties the test to the sample class: the two questions added above have one correct proposal
    // each, so all four come from the samples. If that number changes, the Aiken comparison below
    // no longer covers what it was meant to.
    ASSERT_EQ(several, 4u);
    for (const auto format : {Gift, Aiken, Xml}) {
        SCOPED_TRACE(std::string(bankFormatName(format)));
        const auto e = exportQuestionBank(q, format);
        // GIFT and XML must take every question; Aiken must list exactly the four it cannot hold.
        EXPECT_EQ(e.leftOut.size(), format == Aiken ? several : 0u);
        const auto back = importQuestionBank(e.bytes, format);
        // The file just written must be read back without a loss or a remark: a note here would
        // mean that the writer produced something the reader drops.
        EXPECT_TRUE(back.leftOut.empty());
        EXPECT_TRUE(back.notes.empty());
        // The comparison goes through the flattened text, so it covers wording, order and correct
        // flags but not which slot a proposal sat in.
        EXPECT_EQ(shown(back.questionnaire), shown(format == Aiken ? single : q));
    }
}
