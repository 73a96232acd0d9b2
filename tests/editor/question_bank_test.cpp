// GIFT, Aiken and Moodle XML in and out: what becomes a question, what is
// left out (with its line and its reason), and export then import.
#include "ansi.h"
#include "question_bank.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace talora;
using namespace talora::editor;
using talora::testing::TempFolder;

namespace {

// The full length is reserved before the loop, so a large input such as a million "&" is built
// without the string being moved as it grows. Zero times gives an empty string.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A question as "text|answer|*correct answer|...", UTF-8.
std::string shown(const EditedQuestion& q) {
    // The record holds text in the bytes that ansi() makes, so it is turned back into UTF-8 here
    // to be compared with the literals of this file.
    std::string out = ansiToUtf8(q.text);
    for (const auto& p : q.proposals) {
        // Unused slots are skipped, so a question with "a" correct, "b" and nothing more shows as
        // "Q|*a|b". A slot that is empty but marked correct is still shown, as "|*", so a stray
        // key makes a comparison fail instead of passing unseen.
        if (!p.text.empty() || p.correct) {
            out += std::string("|") + (p.correct ? "*" : "") + ansiToUtf8(p.text);
        }
    }
    return out;
}

// Keeps the order and the length of the questionnaire, so comparing two of these lists also
// catches a question that is missing, extra or out of place.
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
    // An entry's mark for a question past the twentieth does not enter the string, so lists that
    // differ in that mark alone compare equal here. Tests that care about it look at the import's
    // pastTwenty count.
    for (const auto& l : list) {
        out.push_back(std::to_string(l.line) + ": " + l.reason);
    }
    return out;
}

// One import and its whole expected result. The three lists are compared in full and in order, so
// a case states what must be absent as well as what must be there.
struct Case {
    const char* name;
    BankFormat format;
    std::string input;
    std::vector<std::string> questions;
    std::vector<std::string> leftOut;
    // Empty by default: a case that gives no notes asserts that the import made none, not that
    // they are ignored.
    std::vector<std::string> notes = {};
};

// Gives notes the same "line: text" shape as leftOut(), so a case can list both in the same way.
std::vector<std::string> notesOf(const BankImport& r) {
    std::vector<std::string> out;
    for (const auto& n : r.notes) {
        out.push_back(std::to_string(n.line) + ": " + n.text);
    }
    return out;
}

// Imports once and compares questions, questions left out and notes with EXPECT, so a failing case
// still reports the other lists. The trace carries the case's name, without which a failure in a
// table would not say which input it came from.
void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const BankImport r = importQuestionBank(c.input, c.format);
    EXPECT_EQ(shown(r.questionnaire), c.questions);
    EXPECT_EQ(leftOut(r.leftOut), c.leftOut);
    EXPECT_EQ(notesOf(r), c.notes);
}

const BankFormat Gift = BankFormat::Gift;
const BankFormat Aiken = BankFormat::Aiken;
const BankFormat Xml = BankFormat::MoodleXml;

} // namespace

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
         "Vrai en minuscules, une réponse courte pour Moodle {true}\n\n"
         "Appariement {=a -> 1 =b -> 2}\n\n"
         "Numérique {#3.14:0.01}\n\n"
         "Une description sans accolades\n\n"
         "Accolade ouverte {~a =b\n\n"
         "Q1 {=a ~b}\nQ2 {=c ~d}\n",
         {},
         {"1: question à réponse courte, pas à choix multiple",
          "3: question à réponse courte, pas à choix multiple",
          "5: question à texte libre (essai), pas à choix multiple",
          "7: question à réponse courte, pas à choix multiple",
          "9: question d'appariement, pas à choix multiple",
          "11: question numérique, pas à choix multiple",
          "13: pas de réponses entre accolades (une description, pas une question)",
          "15: accolade fermante « } » manquante",
          "17: deux paires d'accolades : une ligne vide doit séparer deux questions"}},
        {"what a record cannot hold",
         Gift,
         "Neuf ? {=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9}\n\n"
         "Grec α ? {=a ~b}\n\n"
         "Q ? {=" +
             std::string(109, 'x') + " ~b}\n\n" + std::string(256, 'q') +
             " {=a ~b}\n\n"
             "Huit ? {=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8}\n\n"
             "Vide ? {=a ~ }\n\n"
             "Euro € et œ ? {=oui ~non}\n\n"
             "[html]<p><img src=\"q.png\"></p> {=a ~b}\n",
         {"Huit ?|*1|2|3|4|5|6|7|8", "Euro € et œ ?|*oui|non"},
         {"1: plus de 8 réponses (9)",
          "3: le caractère « α » (U+03B1) du texte de la question n'existe pas en Windows-1252",
          "5: texte de la réponse 1 trop long (109 octets pour 108)",
          "7: texte de la question trop long (256 octets pour 255)",
          "11: une seule réponse : Moodle en demande au moins deux",
          "15: le texte de la question est vide"},
         {"11: la réponse 2 est vide : elle est ignorée, comme dans Moodle",
          "15: texte de la question : image abandonnée"}},
        {"no correct answer is still a question", Gift, "Aucune ? {~a ~b}", {"Aucune ?|a|b"}, {}},
    };
    for (const auto& c : cases) {
        check(c);
    }
}

// Each case a way of writing keys that Moodle grades in its own way: the
// questionnaire's keys are those a pupil must tick for full marks in Moodle.
TEST(GiftImport, KeysMeanWhatMoodleGrades) {
    // An "=" among the answers makes the question a single-answer one. In "{=Nazareth ~%50%Galilée
    // ~%25%Bethléem ~Jérusalem}" the one key is Nazareth, and the two partial weights are dropped
    // with a note that counts 2 answers. With no "=", as in "{~%70%France ~%30%Italie
    // ~%-100%Chine}", both positive weights become keys and the note says that the shares were
    // unequal. Two answers worth 100 % in a single-answer question are refused, since either alone
    // earns full marks.
    const Case cases[] = {
        {"single answer: only the 100 % answer is a key, partial credit dropped",
         Gift,
         "Jésus a grandi à {=Nazareth ~%50%Galilée ~%25%Bethléem ~Jérusalem}.",
         {"Jésus a grandi à _____.|*Nazareth|Galilée|Bethléem|Jérusalem"},
         {},
         {"1: crédit partiel de 2 réponses abandonné : seule la réponse à 100 % est juste"}},
        {"\"~=\" is the right answer's mark, blanks between or not",
         Gift,
         "Capitale ? {~Lyon ~=Paris ~Marseille}\n\nFleuve ? {~= la Loire ~le Danube}",
         {"Capitale ?|Lyon|*Paris|Marseille", "Fleuve ?|*la Loire|le Danube"},
         {}},
        {"a weight after \"~\" in a single-answer question",
         Gift,
         "Q ? {~%100%a =b ~c}\n\nR ? {=a ~%-50%b ~%0%c}",
         {"R ?|*a|b|c"},
         {"1: 2 réponses à 100 % dans une question à réponse unique : dans Moodle, une seule "
          "suffit, ce qu'un questionnaire ne peut pas dire"}},
        {"two \"=\" answers: either one is enough in Moodle",
         Gift,
         "Ville ? {=Paris =Lyon ~Berlin}",
         {},
         {"1: 2 réponses à 100 % dans une question à réponse unique : dans Moodle, une seule "
          "suffit, ce qu'un questionnaire ne peut pas dire"}},
        {"several answers: every positive weight is a key",
         Gift,
         "Pays ? {~%70%France ~%30%Italie ~%-100%Chine}\n\n"
         "Mers ? {~%50%Baltique ~%50%Caspienne ~%-50%Rhin ~%-50%Danube}",
         {"Pays ?|*France|*Italie|Chine", "Mers ?|*Baltique|*Caspienne|Rhin|Danube"},
         {},
         {"1: les réponses justes ont des poids inégaux : chacune compte ici autant"}},
        {"a weight Moodle does not read stays in the text; after \"=\" it is text",
         Gift,
         "Q ? {~%+50%France =Italie}\n\nR ? {=%50%Galilée ~Rome}",
         {"Q ?|%+50%France|*Italie", "R ?|*%50%Galilée|Rome"},
         {},
         {"1: la réponse 1 commence par un poids que Moodle ne lit pas : il reste dans son texte, "
          "et la réponse est fausse",
          "3: la réponse 1 a un poids après « = » : Moodle la compte juste à 100 % et laisse le "
          "poids dans son texte"}},
        {"format markers on answers are taken off and convert the answer's text",
         Gift,
         "Couleur ? {=[plain]bleu  clair ~[html]<b>rouge</b> ~[markdown]_vert_ ~ [moodle]jaune}\n\n"
         "[plain]Brut <b> ? {=[html]<i>a</i> ~<i>b</i>}\n\n"
         "Inconnu ? {=[Plain]a ~[texte]b}",
         {"Couleur ?|*bleu  clair|rouge|_vert_|jaune", "Brut <b> ?|*a|<i>b</i>",
          "Inconnu ?|*[Plain]a|[texte]b"},
         {}},
        {"true or false: two proposals, Moodle's key",
         Gift,
         "La Terre est ronde. {T}\n\nParis est en Italie. {FALSE#Non, en France.#Bien.}\n\n"
         "Le Rhin est en Asie. {F}\n\n::titre::Le Rhône est un fleuve. {TRUE####Oui.}",
         {"La Terre est ronde.|*Vrai|Faux", "Paris est en Italie.|Vrai|*Faux",
          "Le Rhin est en Asie.|Vrai|*Faux", "Le Rhône est un fleuve.|*Vrai|Faux"},
         {},
         {"1: question vrai ou faux : importée avec les deux propositions « Vrai » et « Faux »",
          "3: question vrai ou faux : importée avec les deux propositions « Vrai » et « Faux »",
          "3: rétroaction de la question vrai ou faux abandonnée",
          "5: question vrai ou faux : importée avec les deux propositions « Vrai » et « Faux »",
          "7: rétroaction générale abandonnée",
          "7: question vrai ou faux : importée avec les deux propositions « Vrai » et « Faux »"}},
        {"an answer Moodle leaves empty is dropped",
         Gift,
         "Q ? {=a ~ ~b}",
         {"Q ?|*a|b"},
         {},
         {"1: la réponse 2 est vide : elle est ignorée, comme dans Moodle"}},
        {"a link to a sound or a video is said",
         Gift,
         "[html]Écoutez <a href=\"@@PLUGINFILE@@/chant.MP3\">ce chant</a> : qui chante ? "
         "{=Piaf ~Brel}\n\n"
         "[html]Lisez <a href=\"https://exemple.fr/page.html\">la page</a>. {=a ~b}",
         {"Écoutez ce chant : qui chante ?|*Piaf|Brel", "Lisez la page.|*a|b"},
         {},
         {"1: texte de la question : lien vers un fichier son ou vidéo abandonné (le texte du "
          "lien est gardé)"}},
    };
    for (const auto& c : cases) {
        check(c);
    }
}

TEST(AikenImport, Cases) {
    // Answer letters must run A, B, C in order, because Moodle places the key by its rank. With
    // "B. a" then "A. b", the key A would point to the first answer and not to the one labelled A,
    // so the question is refused. The key itself must be one capital letter that names an existing
    // answer.
    const Case cases[] = {
        {"letters with point or parenthesis, with or without a blank",
         Aiken,
         "Capitale de la France ?\nA. Lyon\nB) Paris\nC.Marseille\nANSWER: B\n\n"
         "Plus grand océan ?\nA. Atlantique\nB. Pacifique\nANSWER:A\n\n"
         "Le mot ?\nA)\tun\nB)deux\nANSWER: B.\n",
         {"Capitale de la France ?|Lyon|*Paris|Marseille",
          "Plus grand océan ?|*Atlantique|Pacifique", "Le mot ?|un|*deux"},
         {}},
        {"a question line before the open question's ANSWER: drops that question",
         Aiken,
         "Sans clé ?\nA. oui\nB. non\n\nAvec clé ?\nA. oui\nB. non\nANSWER: A\n\n"
         "Première ligne\nSeconde ligne ?\nA. x\nB. y\nANSWER: B\n\n"
         "Fin sans clé ?\nA. x\nB. y\n",
         {"Avec clé ?|*oui|non", "Seconde ligne ?|x|*y"},
         {"1: la question n'a pas sa ligne ANSWER: avant la ligne 5 (Moodle ne lit une question "
          "que sur une ligne)",
          "10: la question n'a pas sa ligne ANSWER: avant la ligne 11 (Moodle ne lit une question "
          "que sur une ligne)",
          "16: question Aiken sans sa ligne ANSWER:"}},
        {"keys Moodle cannot place, and one answer",
         Aiken,
         "Q1 ?\nA. a\nB. b\nANSWER: C\n\nQ2 ?\nA. a\nB. b\nANSWER: A, B\n\nANSWER: A\n\n"
         "Q3 ?\nA. a\nA. b\nANSWER: A\n\n"
         "Q4 ?\nB. a\nA. b\nANSWER: A\n\n"
         "Q5 ?\nA. a\nB. b\nANSWER: b\n\n"
         "Q6 ?\nA. seule\nANSWER: A\n\n"
         "Q7 ?\nA. a\nB. b\nANSWER : B\n",
         {},
         {"1: la lettre C de ANSWER: ne désigne aucune réponse",
          "6: la ligne ANSWER: ne donne pas une seule lettre", "11: ligne ANSWER: sans question",
          "13: les réponses ne suivent pas l'ordre A, B, C… (A est la 2e) : Moodle prendrait la "
          "clé par sa place",
          "18: les réponses ne suivent pas l'ordre A, B, C… (B est la 1re) : Moodle prendrait la "
          "clé par sa place",
          "23: la lettre b de ANSWER: est en minuscule : Moodle ne la rapporte à aucune réponse",
          "28: une seule réponse : Moodle en demande au moins deux",
          "32: la ligne « ANSWER : B » n'est pas lue comme la clé : Moodle veut « ANSWER: » "
          "collé"}},
        {"an answer before any question; a one-character line is skipped",
         Aiken,
         "A. perdue\n\nQ ?\n?\nA. a\nB. b\nANSWER: A\n",
         {"Q ?|*a|b"},
         {"1: réponse « A. » sans question avant elle"}},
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
    // A question without <single> is taken as single-answer: fractions 100, 50 and 0 give one key
    // and a note about the dropped credit, while 50 and 50 leave no key and the question is
    // refused. The same 50 and 50 under <single>0</single> are two keys. When the file breaks off,
    // the questions read before the break are kept and the reason is set at the question that was
    // open.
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
                "<single>false</single>\n"
                "<answer fraction=\"33.33333\"><text>x  y</text></answer>\n"
                "<answer fraction=\"33.33333\"><text>y</text></answer>\n"
                "<answer fraction=\"0\"><text>z</text></answer>\n"
                "</question>\n</quiz>\n",
         {"Capitale de l'Italie\u00a0?|*Rome|Milan & Turin|Naples", "a  <b>|*x  y|*y|z"},
         {},
         {"4: rétroaction « generalfeedback » abandonnée",
          "4: rétroaction de la réponse 1 abandonnée"}},
        {"single answer, as when <single> is missing: only 100 % is a key",
         Xml,
         head + "<question type=\"multichoice\"><questiontext><text>Q ?</text></questiontext>"
                "<answer fraction=\"100\"><text>a</text></answer>"
                "<answer fraction=\"50\"><text>b</text></answer>"
                "<answer fraction=\"0\"><text>c</text></answer></question>\n"
                "<question type=\"multichoice\"><questiontext><text>R ?</text></questiontext>"
                "<answer fraction=\"50\"><text>a</text></answer>"
                "<answer fraction=\"50\"><text>b</text></answer></question>\n"
                "<question type=\"multichoice\"><questiontext><text>S ?</text></questiontext>"
                "<single>1</single><answer fraction=\"100\"><text>a</text></answer>"
                "<answer fraction=\"100.0000000\"><text>b</text></answer></question>\n"
                "<question type=\"multichoice\"><questiontext><text>T ?</text></questiontext>"
                "<single>0</single><answer fraction=\"50\"><text>a</text></answer>"
                "<answer fraction=\"50\"><text>b</text></answer>"
                "<answer fraction=\"-100\"><text>c</text></answer></question>\n</quiz>\n",
         {"Q ?|*a|b|c", "T ?|*a|*b|c"},
         {"4: question à réponse unique sans réponse à 100 % : aucune proposition n'y serait "
          "juste",
          "5: 2 réponses à 100 % dans une question à réponse unique : dans Moodle, une seule "
          "suffit, ce qu'un questionnaire ne peut pas dire"},
         {"3: crédit partiel de 1 réponse abandonné : seule la réponse à 100 % est juste"}},
        {"images and media in the markup are said, old image elements too",
         Xml,
         head + "<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA["
                "Quel drapeau ? <img src=\"https://exemple.fr/d.png\"> <video src=\"v.mp4\">"
                "</video>]]></text></questiontext>\n"
                "<image>drapeau.png</image><image_base64>iVBORw0KGgo=</image_base64>\n"
                "<answer fraction=\"100\"><text><![CDATA[<img src=\"f.png\"> France]]></text>"
                "</answer>\n<answer fraction=\"0\"><text>Italie</text></answer>\n"
                "</question>\n</quiz>\n",
         {"Quel drapeau ?|*France|Italie"},
         {},
         {"3: texte de la question : image abandonnée",
          "3: texte de la question : élément « video » abandonné",
          "3: image de la question abandonnée", "3: image de la question abandonnée",
          "3: texte de la réponse 1 : image abandonnée"}},
        {"true or false, other types, an empty answer and a broken file",
         Xml,
         head + "<question type=\"truefalse\"><questiontext><text>Vrai ?</text></questiontext>"
                "<answer fraction=\"100\"><text>true</text></answer>"
                "<answer fraction=\"0\"><text>false</text></answer></question>\n"
                "<question type=\"truefalse\"><questiontext><text>Faux ?</text></questiontext>"
                "<answer fraction=\"0\"><text>vrai</text></answer>"
                "<answer fraction=\"100\"><text>faux</text></answer></question>\n"
                "<question type=\"shortanswer\"><questiontext><text>Nom ?</text></questiontext>"
                "</question>\n"
                "<question type=\"multichoice\"><questiontext><text>Bon ?</text></questiontext>"
                "<answer fraction=\"100\"><text>oui</text></answer>"
                "<answer fraction=\"0\"><text> </text></answer></question>\n"
                "<question type=\"multichoice\"><questiontext><text>Cassé</text>\n"
                "</quiz>\n",
         {"Vrai ?|*Vrai|Faux", "Faux ?|Vrai|*Faux"},
         {"5: question de type réponse courte, pas à choix multiple",
          "6: une seule réponse : Moodle en demande au moins deux",
          "7: le fichier XML est mal formé à la ligne 8 : cette question et la suite ne sont pas "
          "lues"},
         {"3: question vrai ou faux : importée avec les deux propositions « Vrai » et « Faux »",
          "4: question vrai ou faux : importée avec les deux propositions « Vrai » et « Faux »",
          "6: la réponse 2 est vide : elle est ignorée, comme dans Moodle"}},
    };
    for (const auto& c : cases) {
        check(c);
    }
}

TEST(BankImport, NotUtf8IsReadAsWindows1252AndSaysSo) {
    // The byte E9 followed by a blank cannot be UTF-8, which sends the whole bank to Windows-1252.
    // The byte 80 is the euro sign there but a control code in ISO-8859-1, so the expected "th€"
    // tells the two encodings apart.
    const auto r = importQuestionBank("Caf\xE9 ? {=cr\xE8me ~th\x80}", Gift);
    EXPECT_TRUE(r.readAsWindows1252);
    EXPECT_EQ(shown(r.questionnaire), (std::vector<std::string>{"Café ?|*crème|th€"}));
    // The flag must stay down for a bank that is valid UTF-8, accents included.
    EXPECT_FALSE(importQuestionBank("Café ? {=a ~b}", Gift).readAsWindows1252);
}

TEST(BankImport, PastTheTwentiethImportableQuestion) {
    // This essay question is refused for its own reason and must not use up one of the twenty
    // places: Q20 is still the last one taken.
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

TEST(BankImport, ReportSaysTwentyQuestionsThenCounts) {
    // Questions noted at lines 1, 3, ..., left out at the lines given, and
    // past the 20th at the lines given.
    struct ReportCase {
        const char* name;
        int noted;
        std::vector<int> left;
        std::vector<int> past;
        std::vector<std::string> tail; // the report's last lines
        std::size_t lines;             // in all
    };
    const ReportCase cases[] = {
        {"twenty are said one by one", 20, {}, {}, {"ligne 39 : note (remarque)."}, 20},
        {"one more is counted",
         21,
         {},
         {},
         {"ligne 39 : note (remarque).",
          "… et 1 autre question, ligne 41, non détaillée ici : 1 importée avec des remarques."},
         21},
        {"a question noted and left out counts once, as left out",
         22,
         {43, 50},
         {},
         {"… et 3 autres questions, lignes 41 à 50, non détaillées ici : 2 laissées de côté, 1 "
          "importée avec des remarques."},
         21},
        {"past the 20th: one line",
         2,
         {},
         {60, 62, 64},
         {"ligne 3 : note (remarque).",
          "lignes 60 à 64 : 3 questions laissées de côté, au-delà de la 20e question "
          "importable."},
         3},
        {"a single one past the 20th",
         0,
         {},
         {60},
         {"ligne 60 : question laissée de côté, au-delà de la 20e question importable."},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BankImport r;
        for (int k = 0; k < c.noted; ++k) {
            r.notes.push_back({2 * k + 1, "note"});
        }
        for (int line : c.left) {
            r.leftOut.push_back({line, "aucune réponse"});
        }
        for (int line : c.past) {
            // The third value marks a question refused because the questionnaire was full. The
            // report groups these entries in one line, whatever their number.
            r.leftOut.push_back({line, "au-delà de la 20e question importable", true});
        }
        const auto lines = importReportLines(r);
        // Must stop the test on failure: the next check steps back from the end by the size of the
        // tail, which is within range when the count is the expected one.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(
            std::vector<std::string>(lines.end() - static_cast<long>(c.tail.size()), lines.end()),
            c.tail);
        // The whole report says every note and every reason.
        const auto whole = importReportLines(r, ReportDetail::Whole);
        EXPECT_EQ(whole.size(),
                  static_cast<std::size_t>(c.noted) + c.left.size() + (c.past.empty() ? 0 : 1));
    }
}

TEST(BankImport, QuestionsPastTheTwentiethTakeTheirNotesWithThem) {
    // 22 questions with a dropped feedback each: in GIFT one a block, in
    // Moodle XML all on one line.
    std::string gift;
    // With the whole bank on one line, the 22 questions share line number 1. Notes can then not be
    // sorted out by line: those of the last two questions must be dropped by the question they
    // belong to.
    std::string xml = "<quiz>";
    for (int i = 1; i <= 22; ++i) {
        gift += "Q" + std::to_string(i) + " {=a#Bien ~b}\n\n";
        xml += "<question type=\"multichoice\"><questiontext><text>Q" + std::to_string(i) +
               "</text></questiontext><generalfeedback><text>Vu</text></generalfeedback>"
               "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\">"
               "<text>b</text></answer></question>";
    }
    xml += "</quiz>";
    const std::pair<BankFormat, std::string> banks[] = {{Gift, gift}, {Xml, xml}};
    for (const auto& [format, bank] : banks) {
        SCOPED_TRACE(bankFormatName(format));
        const auto r = importQuestionBank(bank, format);
        // Questions 21 and 22 are past the limit, and their two notes go with them: 22 notes less
        // 2 leaves 20. A note about a question that was not imported would mislead the reader of
        // the report.
        EXPECT_EQ(r.pastTwenty, 2u);
        EXPECT_EQ(r.notes.size(), 20u);
        // Split into parts, the last two questions are imported in a second part, so their notes
        // are kept as well.
        const auto split = importQuestionBank(bank, format, true);
        EXPECT_EQ(split.notes.size(), 22u);
    }
}

TEST(BankImport, FormatFromExtensionThenContent) {
    // A known extension decides, in capitals too, even when the content looks like another format.
    EXPECT_EQ(detectBankFormat("/x/banque.GIFT", "ANSWER: A"), Gift);
    EXPECT_EQ(detectBankFormat("banque.xml", ""), Xml);
    // The extension .txt says nothing, so the content is looked at. The byte-order mark and the
    // blanks before the XML declaration must not hide it.
    EXPECT_EQ(detectBankFormat("banque.txt", "\xEF\xBB\xBF  <?xml version='1.0'?><quiz/>"), Xml);
    EXPECT_EQ(detectBankFormat("banque.txt", "Q ?\nA. a\nB. b\nANSWER: A\n"), Aiken);
    EXPECT_EQ(detectBankFormat("banque.txt", "// {\nQ ? {=a ~b}\n"), Gift);
    // The name is matched loosely as to capitals and the hyphen, and an unknown name gives no
    // format instead of a default one.
    EXPECT_EQ(bankFormatNamed("Moodle-XML"), Xml);
    EXPECT_FALSE(bankFormatNamed("qti"));
}

TEST(BankExport, AikenNeverGuessesAKey) {
    // Six questions, of which the first alone fits Aiken: one key, two or more proposals, and a
    // text that does not look like an answer line. The others each break one of these rules, and
    // must be listed with a reason instead of being written with a made-up key.
    EditedQuestionnaire q;
    // New questions come with their proposal slots already there, so the lines below fill slots by
    // index and leave the rest empty.
    q.questions.resize(6);
    q.questions[0].text = "Un ?";
    q.questions[0].proposals[0] = {"a", true};
    q.questions[0].proposals[1] = {"b", false};
    q.questions[1].text = "Deux ?";
    q.questions[1].proposals[0] = {"a", true};
    q.questions[1].proposals[1] = {"b", true};
    q.questions[2].text = "Seule ?";
    q.questions[2].proposals[0] = {"a", true};
    q.questions[3].text = "Aucune ?";
    q.questions[3].proposals[0] = {"a", false};
    q.questions[3].proposals[1] = {"b", false};
    // "S." is a letter followed by a point, which an Aiken reader takes for an answer line. "B)"
    // in the next question is the same trap with a parenthesis.
    q.questions[4].text = "S.N.C.F. : que veut dire ce sigle ?";
    q.questions[4].proposals[0] = {"a", true};
    q.questions[4].proposals[1] = {"b", false};
    q.questions[5].text = "B)ien ?";
    q.questions[5].proposals[0] = {"a", true};
    q.questions[5].proposals[1] = {"b", false};
    const auto e = exportQuestionBank(q, Aiken);
    // The exact bytes: letters are given in order from A, the key has no point after it, and a
    // blank line closes the question. Nothing of the five refused questions is written, not even
    // their text.
    EXPECT_EQ(e.bytes, "Un ?\nA. a\nB. b\nANSWER: A\n\n");
    const std::string misread = "Moodle lirait le texte de la question en Aiken comme une réponse "
                                "ou la clé (il commence par une lettre suivie de « . » ou « ) », "
                                "ou par ANSWER) : exportez-la en GIFT ou en Moodle XML";
    // On export the number in front of a reason is the question's place in the questionnaire,
    // counted from 1, and not a line of a file.
    EXPECT_EQ(leftOut(e.leftOut),
              (std::vector<std::string>{
                  "2: 2 propositions correctes : Aiken n'en tient qu'une",
                  "3: moins de deux propositions : Moodle en demande au moins deux",
                  "4: aucune proposition correcte : Moodle n'aurait pas de bonne réponse à noter",
                  "5: " + misread, "6: " + misread}));
}

TEST(BankExport, QuestionsMoodleCannotGradeAreLeftOutInEveryFormat) {
    EditedQuestionnaire q;
    // One question has a single proposal and the other has no correct one. Neither can be marked,
    // whatever the format, so the refusal cannot depend on what GIFT or XML is able to write.
    q.questions.resize(2);
    q.questions[0].text = "Seule ?";
    q.questions[0].proposals[0] = {"oui", true};
    q.questions[1].text = "Aucune ?";
    q.questions[1].proposals[0] = {"a", false};
    q.questions[1].proposals[1] = {"b", false};
    for (const auto format : {Gift, Xml}) {
        const auto e = exportQuestionBank(q, format);
        EXPECT_EQ(e.leftOut.size(), 2u);
        // Reading the exported bytes back proves that the refused questions were really kept out,
        // and not written as well as listed.
        EXPECT_TRUE(importQuestionBank(e.bytes, format).questionnaire.questions.empty());
        EXPECT_EQ(exportReportLines(e).back(),
                  "question 2 laissée de côté : aucune proposition correcte : Moodle n'aurait pas "
                  "de bonne réponse à noter.");
    }
}

namespace {

// The questionnaire of the round trips: the sample class, and questions that
// test the writers' escapes, markers and weights.
EditedQuestionnaire roundTripQuestionnaire() {
    EditedQuestionnaire q;
    for (const auto& s : samples::geographyQuestions()) {
        EditedQuestion e;
        e.text = ansi(s.text);
        // Slots beyond the last proposal of the sample stay empty. shown() and the checks on
        // Moodle's reading skip empty slots, so they count as absent.
        for (std::size_t k = 0; k < s.proposals.size(); ++k) {
            e.proposals[k] = {ansi(s.proposals[k].text), s.proposals[k].correct};
        }
        q.questions.push_back(e);
    }
    EditedQuestion odd;
    // Holds the signs that have a meaning in GIFT, an HTML tag and entity meant as plain text, and
    // a doubled blank. A writer that forgets one escape, or a reader that reduces the text as
    // markup, changes this string.
    odd.text = ansi("Les signes ~ = # { } : \\ et <b>&amp;</b>  doublés ?");
    // After the "=" of a right answer a weight is read as text, while "%20% faux" below is a wrong
    // answer, where the same signs after "~" would be read as a weight. The question has one key,
    // so it also goes through Aiken, where the two proposals between them look like an answer line
    // and a key line.
    odd.proposals[0] = {ansi("%50% de « oui »"), true};
    odd.proposals[1] = {ansi("A. une fausse lettre"), false};
    odd.proposals[2] = {ansi("ANSWER: B"), false};
    odd.proposals[3] = {ansi("%20% faux"), false};
    q.questions.push_back(odd);
    EditedQuestion markers;
    // The text itself starts with a format marker. A reader takes one marker off, so the words
    // survive if the writer protects them. The two keys also make this a several-answer question,
    // where text that looks like a marker or a weight comes after a real weight.
    markers.text = ansi("[plain] est-il un marqueur ?");
    markers.proposals[0] = {ansi("[html]<b>oui</b>"), true};
    markers.proposals[1] = {ansi("[moodle]non"), true};
    markers.proposals[2] = {ansi("%30% [markdown]"), false};
    q.questions.push_back(markers);
    EditedQuestion plainKey;
    plainKey.text = ansi("Une clé entre crochets ?");
    // The proposal is nothing but a marker. Taken off, it would leave an empty answer, and the
    // question would lose its one key.
    plainKey.proposals[0] = {ansi("[plain]"), true};
    plainKey.proposals[1] = {ansi("rien"), false};
    q.questions.push_back(plainKey);
    return q;
}

// Moodle's GIFT reader, step by step as it reads a multiple-choice question:
// escapes set aside, the first braces, "=" made "~=", the answers split at
// "~", a weight "%N%" after "~", "#" starting the feedback, a format marker
// taken off, trimmed. Written apart from the product's reader, to check the
// writer against Moodle's own rules.
struct MoodleAnswer {
    std::string text;
    // A share of the mark: 1 is full marks and a negative value takes marks away. It stays 0 for a
    // GIFT answer with neither "=" nor a weight.
    double fraction = 0;
};
struct MoodleQuestion {
    std::string text;
    bool single = false;
    std::vector<MoodleAnswer> answers;
};

// Replaces from left to right and goes on after the inserted text, never inside it. That lets the
// replacement contain what is searched for: "a=b=c" with "=" made "~=" gives "a~=b~=c", where
// starting again at the same place would loop for ever.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos;
         at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// Cuts blanks, tabs and line ends at both ends, keeps those inside, and gives an empty string when
// there is nothing else. The test for npos comes first because the length is worked out from the
// first character kept.
std::string phpTrim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\n\r\v");
    return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(" \t\n\r\v") - b + 1);
}

// Last step for a piece of text, once the structure has been cut. At most one leading marker is
// taken off, and it must be one of four lower-case names: "[plain][html]x" gives "[html]x", and
// "[Plain]x" stays as it is.
std::string moodleText(std::string text) {
    if (!text.empty() && text[0] == '[') {
        const auto end = text.find(']');
        const std::string name = text.substr(1, end - 1);
        if (name == "moodle" || name == "html" || name == "plain" || name == "markdown") {
            text = text.substr(end + 1);
        }
    }
    // Escaped signs come back here and not earlier, because by now the text has been split: an
    // escaped "#" or "~" restored sooner would be read as the start of feedback or of a new
    // answer. The numbers are the ASCII codes of the signs.
    const char* placeholders[][2] = {{"&&058;", ":"}, {"&&035;", "#"}, {"&&061;", "="},
                                     {"&&123;", "{"}, {"&&125;", "}"}, {"&&126;", "~"}};
    for (const auto& [from, to] : placeholders) {
        text = replaceAll(text, from, to);
    }
    return phpTrim(text);
}

std::vector<MoodleQuestion> moodleGift(const std::string& file) {
    std::vector<MoodleQuestion> out;
    // Starts with one empty block for the first lines to go into. A blank line opens another, so
    // several blank lines in a row leave empty blocks, which the loop below skips.
    std::vector<std::string> blocks{""};
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        if (phpTrim(line).empty()) {
            blocks.emplace_back();
        } else if (phpTrim(line).rfind("//", 0) != 0) {
            // Comment lines are left out without closing the block, so a comment in the middle of
            // a question does not cut it in two. The line end is put back because getline removes
            // it.
            blocks.back() += line + "\n";
        }
    }
    for (std::string text : blocks) {
        if (phpTrim(text).empty()) {
            continue;
        }
        // Doubled backslashes are set aside first. In two backslashes followed by "=", the pair is
        // an escaped backslash and the "=" is a real sign. If the "=" escape were looked for
        // first, it would take the second backslash and hide the sign.
        text = replaceAll(text, "\\\\", "&&092;");
        const char* escapes[][2] = {{"\\:", "&&058;"}, {"\\#", "&&035;"}, {"\\=", "&&061;"},
                                    {"\\{", "&&123;"}, {"\\}", "&&125;"}, {"\\~", "&&126;"}};
        for (const auto& [from, to] : escapes) {
            text = replaceAll(text, from, to);
        }
        // A backslash has no part in the structure, so it can come back at once as a single one.
        // The other placeholders wait for moodleText().
        text = replaceAll(text, "&&092;", "\\");
        text = phpTrim(text);
        // Takes off the "::name::" title. The search for its end starts at 2 to pass the opening
        // colons, and colons escaped inside the name are placeholders by now, so the next "::" is
        // the closing one.
        if (text.rfind("::", 0) == 0) {
            text = phpTrim(text.substr(text.find("::", 2) + 2));
        }
        // The first brace of each kind bounds the answers, which holds because escaped braces are
        // already placeholders. Both braces must be there, as they are around the answers of a
        // question the exporter writes.
        const auto open = text.find('{');
        const auto close = text.find('}');
        MoodleQuestion q;
        q.text = moodleText(text.substr(0, open));
        std::string answers = phpTrim(text.substr(open + 1, close - open - 1));
        // One unescaped "=" anywhere among the answers makes the question single-answer. This must
        // be read before the next line, though that line keeps each "=" as well.
        q.single = answers.find('=') != std::string::npos;
        // With "~" put before each "=", a single split at "~" finds right and wrong answers alike,
        // and the "=" stays in front of its answer as a mark. "=a ~b" becomes "~=a ~b", and splits
        // into "", "=a " and "b".
        answers = replaceAll(answers, "=", "~=");
        std::vector<std::string> parts;
        std::size_t from = 0;
        for (std::size_t tilde; (tilde = answers.find('~', from)) != std::string::npos;
             from = tilde + 1) {
            parts.push_back(answers.substr(from, tilde - from));
        }
        parts.push_back(answers.substr(from));
        // The block starts with "~" once rewritten, so the piece before it is empty and is no
        // answer. Kept, it would shift the answers against the expected keys.
        if (phpTrim(parts.front()).empty()) {
            parts.erase(parts.begin());
        }
        // Minus signs, one or two digits, then an optional point and more digits. "%100%" still
        // matches, as "10" followed by "0", and so does "%-33.33333%", but "%+50%" does not.
        // Static, so that the expression is built once for the many answers read.
        static const std::regex weight("^%\\-*([0-9]{1,2})\\.?([0-9]*)%");
        for (std::string a : parts) {
            a = phpTrim(a);
            MoodleAnswer answer;
            // The "=" is tested before the weight, so in "=%50%x" the answer is worth full marks
            // and "%50%x" stays as its text.
            if (!a.empty() && a[0] == '=') {
                answer.fraction = 1;
                a = a.substr(1);
            } else if (std::regex_search(a, weight)) {
                a = a.substr(1);
                const auto end = a.find('%');
                // For "%-33.33333%Rome" the first "%" is gone, the part up to the next one is
                // "-33.33333", and the share is -0.3333333 with "Rome" left as text. QString reads
                // the number with a decimal point whatever the machine's locale is.
                answer.fraction = QString::fromStdString(a.substr(0, end)).toDouble() / 100;
                a = a.substr(end + 1);
            }
            // Feedback goes from the first "#" to the end. Without one, find() gives npos and the
            // whole answer is kept. Escaped "#" signs are still placeholders and cannot cut the
            // text.
            answer.text = moodleText(phpTrim(a.substr(0, a.find('#'))));
            q.answers.push_back(answer);
        }
        out.push_back(q);
    }
    return out;
}

// Moodle XML as Moodle's reader takes it: <single> true unless "false" or
// "0", each answer's fraction over 100 and its text.
std::vector<MoodleQuestion> moodleXml(const std::string& file) {
    std::vector<MoodleQuestion> out;
    QXmlStreamReader xml(QByteArray::fromStdString(file));
    while (xml.readNextStartElement()) {
        // The first start element is the root, and going round again makes the next call step into
        // its children. From then on the outer loop meets one question at a time, provided the
        // inner loop leaves the reader at that question's end.
        if (xml.name() == QLatin1String("quiz")) {
            continue;
        }
        MoodleQuestion q;
        // Set before the children are read, so a question with no <single> element counts as
        // single-answer.
        q.single = true;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("single")) {
                const QString v = xml.readElementText().trimmed();
                q.single = !(v == QLatin1String("false") || v == QLatin1String("0"));
            } else if (xml.name() == QLatin1String("questiontext") ||
                       xml.name() == QLatin1String("answer")) {
                // The name and the fraction belong to the current element and are taken now: the
                // next read moves the reader to <text>, where they would be those of another
                // element.
                const bool answer = xml.name() == QLatin1String("answer");
                const double fraction =
                    xml.attributes().value(QLatin1String("fraction")).toDouble() / 100;
                // Steps into the first child, taken to be <text>, as the exporter writes it.
                xml.readNextStartElement();
                const std::string text = xml.readElementText().toStdString();
                // After </text> the reader is still inside the answer or the question text. This
                // goes on to its end, past any feedback, so that the inner loop finds the next
                // child and not a leftover.
                xml.skipCurrentElement();
                if (answer) {
                    q.answers.push_back({text, fraction});
                } else {
                    q.text = text;
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        out.push_back(q);
    }
    // An error ends both loops quietly, as the end of the file does. Without this check a badly
    // formed export would just look like one with fewer questions.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// Moodle's grade of a response that ticks the given answers: the ticked
// answer's fraction in a single-answer question (one tick only), the sum of
// the ticked fractions, kept between 0 and 1, in a several-answer one.
double moodleGrade(const MoodleQuestion& q, const std::vector<bool>& ticked) {
    double sum = 0;
    for (std::size_t k = 0; k < q.answers.size(); ++k) {
        // Needs one tick per answer, in the same order. Two keys of four with shares 0.5, 0.5,
        // -0.5 and -0.5 give 1 when just the keys are ticked and 0 when everything is.
        sum += ticked[k] ? q.answers[k].fraction : 0;
    }
    return std::clamp(sum, 0.0, 1.0);
}

} // namespace

// Every export read by Moodle's own rules: the same texts, and a pupil who
// ticks exactly the keys gets full marks while one who ticks every proposal
// of a several-answer question does not.
TEST(BankExport, MoodleReadsTheSameKeys) {
    const EditedQuestionnaire q = roundTripQuestionnaire();
    for (const auto format : {Gift, Xml}) {
        SCOPED_TRACE(std::string(bankFormatName(format)));
        const auto e = exportQuestionBank(q, format);
        // No question may be refused, or place i in the file would no longer be question i of the
        // questionnaire in the loop below.
        ASSERT_TRUE(e.leftOut.empty());
        const auto read = format == Gift ? moodleGift(e.bytes) : moodleXml(e.bytes);
        ASSERT_EQ(read.size(), q.questions.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(ansiToUtf8(q.questions[i].text));
            const auto& mine = q.questions[i];
            const auto& theirs = read[i];
            EXPECT_EQ(theirs.text, ansiToUtf8(mine.text));
            std::vector<bool> keys;
            for (const auto& p : mine.proposals) {
                // Empty slots are not written, so they are skipped here too. This keeps keys[a] in
                // step with answers[a].
                if (!p.text.empty()) {
                    keys.push_back(p.correct);
                }
            }
            ASSERT_EQ(theirs.answers.size(), keys.size());
            std::size_t k = 0;
            for (const auto& p : mine.proposals) {
                if (!p.text.empty()) {
                    // The index moves on for written proposals alone, for the same reason: with an
                    // empty slot between two texts, slot numbers and answer numbers differ.
                    EXPECT_EQ(theirs.answers[k++].text, ansiToUtf8(p.text));
                }
            }
            const auto correct =
                static_cast<std::size_t>(std::count(keys.begin(), keys.end(), true));
            EXPECT_EQ(theirs.single, correct == 1);
            if (theirs.single) {
                for (std::size_t a = 0; a < keys.size(); ++a) {
                    // Compared with a value just under 1, since a share is a division in floating
                    // point. A partial share is far below it and would not pass for a key.
                    EXPECT_EQ(theirs.answers[a].fraction >= 0.9999999, keys[a]);
                }
            } else {
                // The tolerance leaves room for weights written with few decimals: three keys at
                // 33.33333 % add up to 0.9999999, which is 0.0000001 short and still accepted.
                EXPECT_NEAR(moodleGrade(theirs, keys), 1.0, 0.000001);
                double wrongSum = 0;
                for (std::size_t a = 0; a < keys.size(); ++a) {
                    wrongSum += keys[a] ? 0 : theirs.answers[a].fraction;
                }
                // Checked when there is at least one wrong proposal. The wrong shares must add up
                // to -1, so that ticking everything comes to 1 - 1 = 0 and earns nothing. With
                // nothing but keys there is no penalty to share out, and ticking everything is the
                // right response.
                if (correct < keys.size()) {
                    EXPECT_NEAR(wrongSum, -1.0, 0.000001);
                    EXPECT_LT(moodleGrade(theirs, std::vector<bool>(keys.size(), true)), 1.0);
                }
            }
        }
    }
}

TEST(BankExport, ThenImportGivesTheSameQuestionnaire) {
    const EditedQuestionnaire q = roundTripQuestionnaire();
    // Aiken holds the questions with one correct proposal, and lists the others.
    EditedQuestionnaire single;
    std::size_t several = 0;
    for (const auto& x : q.questions) {
        const auto n = std::count_if(x.proposals.begin(), x.proposals.end(),
                                     [](const EditedProposal& p) { return p.correct; });
        // Questions that fit Aiken are copied in their order, so the result of the Aiken round
        // trip can be compared as a whole. The others are counted, to match the number of
        // refusals.
        if (n == 1) {
            single.questions.push_back(x);
        } else {
            ++several;
        }
    }
    // Guards the test's own data. One of the five is the question about markers above, and the
    // other four come from the sample class, so changing the samples can change this number.
    ASSERT_EQ(several, 5u);
    for (const auto format : {Gift, Aiken, Xml}) {
        SCOPED_TRACE(std::string(bankFormatName(format)));
        const auto e = exportQuestionBank(q, format);
        EXPECT_EQ(e.leftOut.size(), format == Aiken ? several : 0u);
        const auto back = importQuestionBank(e.bytes, format);
        EXPECT_TRUE(back.leftOut.empty());
        // The streamed text is worked out when the check fails, and there is then at least one
        // note, so front() is not called on an empty list.
        EXPECT_TRUE(back.notes.empty()) << notesOf(back).front();
        // Closes the loop: texts, order and keys come back unchanged, with no note, which would
        // mean that the export wrote something its own reader has to drop.
        EXPECT_EQ(shown(back.questionnaire), shown(format == Aiken ? single : q));
    }
}

TEST(BankExport, QuestionsAreNamedAfterTheirText) {
    // A text that fits in 80 characters is its own name, with no points added.
    EXPECT_EQ(defaultQuestionName("Capitale de la France ?"), "Capitale de la France ?");
    const std::string longText =
        "Parmi les fleuves suivants, lesquels traversent au moins une grande ville française "
        "avant de se jeter dans la mer ?";
    const std::string name = defaultQuestionName(longText);
    // Cut at a blank between words: the part kept has 73 characters and the points make 76. Adding
    // " française" would bring the text to 83, beyond the 77 that leave room for the points.
    EXPECT_EQ(name, "Parmi les fleuves suivants, lesquels traversent au moins une grande ville...");
    EXPECT_LE(name.size(), 80u);
    // Accented letters count as one character each.
    EXPECT_EQ(defaultQuestionName(std::string(80, 'e') + "é"), std::string(77, 'e') + "...");
    EditedQuestionnaire q;
    q.questions.resize(1);
    q.questions[0].text = ansi("Combien font 2 + 2 : quatre ?");
    q.questions[0].proposals[0] = {"4", true};
    q.questions[0].proposals[1] = {"5", false};
    // In GIFT the name stands between "::" marks, so its colon is escaped. XML needs no such
    // escape, and the next check expects the plain colon.
    EXPECT_NE(exportQuestionBank(q, Gift).bytes.find("::Combien font 2 + 2 \\: quatre ?::"),
              std::string::npos);
    EXPECT_NE(exportQuestionBank(q, Xml).bytes.find("<text>Combien font 2 + 2 : quatre ?</text>\n"
                                                    "    </name>"),
              std::string::npos);
}

TEST(BankImport, SplitKeepsEveryQuestionInParts) {
    std::string bank;
    for (int i = 1; i <= 45; ++i) {
        bank += "Q" + std::to_string(i) + " {=a ~b}\n\n";
    }
    // Without splitting, 20 of the 45 questions are kept and 25 are listed as left out, the same
    // number as pastTwenty since nothing else is refused here.
    const auto whole = importQuestionBank(bank, Gift);
    EXPECT_EQ(whole.parts.size(), 1u);
    EXPECT_EQ(whole.leftOut.size(), 25u);
    EXPECT_EQ(whole.pastTwenty, 25u);
    // The same bank split gives 20, 20 and 5 questions and refuses none. Q21 opens the second
    // part, which shows that no question is lost or repeated where the parts meet.
    const auto split = importQuestionBank(bank, Gift, true);
    ASSERT_EQ(split.parts.size(), 3u);
    EXPECT_TRUE(split.leftOut.empty());
    EXPECT_EQ(split.parts[0].questions.size(), 20u);
    EXPECT_EQ(split.parts[1].questions.front().text, "Q21");
    EXPECT_EQ(split.parts[2].questions.size(), 5u);
    EXPECT_EQ(split.parts[2].questions.back().text, "Q45");
    // The questionnaire member is the first part, so code that reads it alone gets the same twenty
    // questions as without splitting.
    EXPECT_TRUE(split.questionnaire.sameContent(split.parts[0]));
}

// Hostile or unlucky banks: each refused with its reason, or read, in time
// and memory in proportion to the file.
TEST(BankImport, DeepNestingIsRefusedNotACrash) {
    // The 60000 nested elements are inside a question's text, so the limit must hold within markup
    // too and not just for the elements of the bank.
    const std::string deep = "<?xml version=\"1.0\"?>\n<quiz><question type=\"multichoice\">"
                             "<questiontext><text>" +
                             repeated("<b>", 60000) + "x" + repeated("</b>", 60000) +
                             "</text></questiontext></question></quiz>\n";
    // The refusal is for the whole file and is a reason in the list, with the line reached, not an
    // exception or a partial question.
    const auto r = importQuestionBank(deep, Xml);
    EXPECT_TRUE(r.questionnaire.questions.empty());
    EXPECT_EQ(leftOut(r.leftOut),
              (std::vector<std::string>{"2: le fichier XML imbrique plus de 256 éléments les uns "
                                        "dans les autres : il n'est pas lu"}));
    // A bank's usual depth is read.
    const std::string shallow = "<quiz><question type=\"multichoice\"><questiontext><text>" +
                                repeated("<b>", 200) + "Q ?" + repeated("</b>", 200) +
                                "</text></questiontext><answer fraction=\"100\"><text>a</text>"
                                "</answer><answer fraction=\"0\"><text>b</text></answer>"
                                "</question></quiz>";
    // 200 elements inside <quiz>, <question>, <questiontext> and <text> make a depth of 204, under
    // the limit of 256. The text comes out as "Q ?", so the nested tags are read through and not
    // refused.
    EXPECT_EQ(shown(importQuestionBank(shallow, Xml).questionnaire),
              (std::vector<std::string>{"Q ?|*a|b"}));
}

TEST(BankImport, MarkupThatUsedToTakeQuadraticTimeIsLinear) {
    // 100 000 unclosed scripts took half a minute, a text of "&" with a ";"
    // at its very end one search to the end for each "&".
    const std::pair<const char*, std::string> inputs[] = {
        {"scripts", "[html]" + repeated("<script>", 100000) + " ? {=a ~b}"},
        {"styles", "[html]" + repeated("<STYLE x>", 100000) + " ? {=a ~b}"},
        {"ampersands", "[html]" + repeated("&", 1000000) + "; ? {=a ~b}"}};
    for (const auto& [name, bank] : inputs) {
        SCOPED_TRACE(name);
        // Taken after the input is built, so the time measured is that of the import alone. The
        // steady clock does not jump if the system's time is set meanwhile.
        const auto start = std::chrono::steady_clock::now();
        const auto r = importQuestionBank(bank, Gift);
        const auto took = std::chrono::steady_clock::now() - start;
        // Wide on purpose: it has to tell linear from quadratic work on inputs this size, not
        // measure speed, and must hold on a slow machine too.
        EXPECT_LT(took, std::chrono::seconds(5));
        // One question goes in, so one must come out, imported or left out. Which of the two does
        // not matter here, but being quick by losing it would fail.
        EXPECT_EQ(r.leftOut.size() + r.questionnaire.questions.size(), 1u);
    }
}

TEST(BankImport, Utf16BanksAreDecoded) {
    // Writes each 16-bit unit as two bytes in the order asked for: "É", U+00C9, is 00 C9 in
    // big-endian and C9 00 in little-endian. The mark FE FF or FF FE is optional, to test files
    // that lack it.
    const auto utf16 = [](const std::u16string& text, bool bigEndian, bool mark) {
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char16_t c : text) {
            const char hi = static_cast<char>(c >> 8);
            const char lo = static_cast<char>(c & 0xFF);
            // The braces build the string from two characters, so zero bytes are kept. Going
            // through a C string would stop at the first one, and ASCII letters have one each.
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const std::u16string gift = u"Été ? {=chaud ~froid}";
    // The declaration names UTF-16 although the bytes are decoded before the XML is parsed. The
    // parser must not act on the name a second time.
    const std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><quiz><question type=\"multichoice\">"
        u"<questiontext><text>Été ?</text></questiontext><answer fraction=\"100\"><text>chaud"
        u"</text></answer><answer fraction=\"0\"><text>froid</text></answer></question></quiz>";
    const std::vector<std::string> expected{"Été ?|*chaud|froid"};
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto fromGift = importQuestionBank(utf16(gift, bigEndian, true), Gift);
        EXPECT_FALSE(fromGift.readAsWindows1252);
        EXPECT_EQ(shown(fromGift.questionnaire), expected);
        EXPECT_EQ(shown(importQuestionBank(utf16(xml, bigEndian, true), Xml).questionnaire),
                  expected);
        // An XML declaration in UTF-16 without a byte-order mark.
        const std::string bare = utf16(xml, bigEndian, false);
        EXPECT_EQ(detectBankFormat("banque.txt", bare), Xml);
        EXPECT_EQ(shown(importQuestionBank(bare, Xml).questionnaire), expected);
    }
}

TEST(BankImport, TheDeclaredEncodingIsNotAppliedTwice) {
    // The bytes are decoded once (UTF-8, else Windows-1252), whatever the
    // declaration names.
    const std::string body = "<quiz><question type=\"multichoice\"><questiontext><text>Été "
                             "?</text></questiontext><answer fraction=\"100\"><text>à</text>"
                             "</answer><answer fraction=\"0\"><text>€</text></answer>"
                             "</question></quiz>\n";
    // The second value says whether the file's bytes are turned into Windows-1252. In the first
    // two cases the bytes are UTF-8 while the declaration names something else, or an encoding
    // that does not exist, and the text must still come out right.
    const std::pair<std::string, bool> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", false},
        {"<?xml version='1.0' encoding='x-inconnu' standalone='yes'?>\n", false},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", true},
        {"<?xml version=\"1.0\"?>\n", true},
    };
    for (const auto& [declaration, windows1252] : cases) {
        SCOPED_TRACE(declaration);
        const std::string text = declaration + body;
        // In Windows-1252 the accented letters are single bytes that do not form valid UTF-8,
        // which is what makes the import change encoding. The euro sign in the second answer would
        // be lost if the bytes were read as ISO-8859-1.
        const auto r = importQuestionBank(windows1252 ? ansi(text) : text, Xml);
        EXPECT_EQ(r.readAsWindows1252, windows1252);
        EXPECT_EQ(shown(r.questionnaire), (std::vector<std::string>{"Été ?|*à|€"}));
        EXPECT_TRUE(r.leftOut.empty());
    }
}

TEST(BankImport, AnXmlFileIsReadAsItsBytesAre) {
    // The file is read a piece at a time (64 KiB): what crosses from one
    // piece to the next is where it could go wrong.
    const auto question = [](const std::string& text) {
        // Each question carries a general feedback, so each import also makes notes, and their
        // line numbers are compared between the two ways of reading.
        return "<question type=\"multichoice\"><questiontext><text>" + text +
               "</text></questiontext><generalfeedback><text>Vu</text></generalfeedback>"
               "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\">"
               "<text>b</text></answer></question>\n";
    };
    // A comment that brings what follows to the given byte of the file.
    const auto paddedTo = [](std::string head, std::size_t offset) {
        head += "<!--";
        // The opening "<!--" is already counted in the size, and 3 bytes are kept for "-->", so
        // the result is exactly offset bytes long. The offset must be at least 7 more than the
        // length of the head, or the unsigned subtraction wraps round.
        head += std::string(offset - head.size() - 3, 'x');
        return head + "-->";
    };
    const std::string decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // The "É" of a question's text on bytes 65535 and 65536.
    const std::size_t acrossTwo = 65535 - question("").find("</text>");
    // Forty-five questions, so that both readings meet the limit of twenty, and three parts when
    // split.
    std::string many = "<quiz>\n";
    for (int i = 1; i <= 45; ++i) {
        many += question("Q" + std::to_string(i));
    }
    many += "</quiz>\n";
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY ext "
                                 "SYSTEM \"x.txt\">]>\n<quiz>\n";
    // Pieces of 64 KiB end after byte 65535, counted from 0, and the offsets aim at that border.
    // "&ext;" at 65534 leaves "&e" in one piece and "xt;" in the next. In the case that is not
    // UTF-8, the bad byte comes after a first piece that was valid, so text already read has to be
    // taken again as Windows-1252. The UTF-16 case gives its length of 16 because its zero bytes
    // would otherwise end the string.
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8 declared otherwise", decl + "<quiz>" + question("Été ?") + "</quiz>"},
        {"Windows-1252", ansi("<?xml version=\"1.0\" encoding=\"windows-1252\"?><quiz>" +
                              question("Été ?") + "</quiz>")},
        {"byte-order mark", "\xEF\xBB\xBF" + decl + "<quiz>" + question("Été ?") + "</quiz>"},
        {"UTF-16", std::string("\xFF\xFE<\0q\0u\0i\0z\0/\0>\0", 16)},
        {"a letter across two pieces",
         paddedTo(decl + "<quiz>\n", acrossTwo) + question("Été ?") + "</quiz>"},
        {"not UTF-8 far into the file",
         paddedTo("<quiz>\n", 65535) + question("Été ?") + question("caf\xE9 ?") + "</quiz>"},
        {"an outside entity used across two pieces",
         paddedTo(external + "\n\n", 65534) + "&ext;" + question("Q") + "</quiz>"},
        {"badly formed far into the file", paddedTo("<quiz>\n", 70000) + question("Q") + "<a>"},
        {"past the 20th", many},
        {"nested too deep", "<quiz>" + repeated("<a>", 300) + repeated("</a>", 300) + "</quiz>"},
        {"empty", ""},
    };
    TempFolder folder;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string path = folder.write("banque.xml", bytes);
        // Both ways of importing are compared, since splitting changes which questions and notes
        // are kept.
        for (const bool split : {false, true}) {
            const auto fromBytes = importQuestionBank(bytes, Xml, split);
            // No format is given, so it is found from the file, and the check on r.format below
            // covers that as well. The import from memory serves as the reference.
            const auto fromFile = importQuestionBankFile(path, std::nullopt, split);
            // The result is dereferenced on the next line, so the test must stop here if there is
            // none. Even the empty file has to give a result and not an error.
            ASSERT_TRUE(fromFile.result) << fromFile.error;
            const BankImport& r = *fromFile.result;
            EXPECT_EQ(r.format, Xml);
            EXPECT_EQ(r.readAsWindows1252, fromBytes.readAsWindows1252);
            EXPECT_EQ(r.parts.size(), fromBytes.parts.size());
            EXPECT_EQ(shown(r.questionnaire), shown(fromBytes.questionnaire));
            EXPECT_EQ(leftOut(r.leftOut), leftOut(fromBytes.leftOut));
            EXPECT_EQ(notesOf(r), notesOf(fromBytes));
            EXPECT_EQ(r.pastTwenty, fromBytes.pastTwenty);
        }
    }
    // What each case comes to, beyond being the same both ways.
    const auto r = [&](std::size_t k) { return importQuestionBank(cases[k].second, Xml); };
    // The cases are looked up by their place in the table, from 0, so a case put in the middle
    // moves the numbers used from here on.
    EXPECT_FALSE(r(0).readAsWindows1252);
    EXPECT_EQ(shown(r(0).questionnaire), (std::vector<std::string>{"Été ?|*a|b"}));
    EXPECT_TRUE(r(1).readAsWindows1252);
    EXPECT_EQ(shown(r(4).questionnaire), (std::vector<std::string>{"Été ?|*a|b"}));
    EXPECT_FALSE(r(4).readAsWindows1252);
    // One bad byte beyond the first piece is enough: the encoding is decided for the file as a
    // whole, not piece by piece.
    EXPECT_TRUE(r(5).readAsWindows1252);
    EXPECT_EQ(notesOf(r(6)).front(),
              "6: entité « ext » définie hors du fichier : jamais lue, son texte manque");
    EXPECT_EQ(r(8).pastTwenty, 25u);
    // A file that cannot be opened gives an error with its path and no result, which sets it apart
    // from the empty file in the table.
    const auto missing =
        importQuestionBankFile(folder.prefix() + "absente.xml", std::nullopt, false);
    EXPECT_FALSE(missing.result);
    EXPECT_EQ(missing.error, "impossible de lire le fichier " + folder.prefix() + "absente.xml.");
}

TEST(BankImport, EntitiesAreSaidAsWhatTheyAre) {
    // Entity "a" is 80 characters, and each of the next four repeats the one before it 20 times.
    // "&e;" would thus grow to 80 × 20 × 20 × 20 × 20 = 12 800 000 characters from a file of a few
    // hundred bytes.
    std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [\n<!ENTITY a \"" + std::string(80, 'a') + "\">\n";
    std::string previous = "a";
    for (const char* name : {"b", "c", "d", "e"}) {
        bomb +=
            "<!ENTITY " + std::string(name) + " \"" + repeated("&" + previous + ";", 20) + "\">\n";
        previous = name;
    }
    bomb += "<!ENTITY ext SYSTEM \"file:///etc/passwd\">\n]>\n<quiz>\n"
            "<question type=\"multichoice\"><questiontext><text>Externe &ext; ?</text>"
            "</questiontext><answer fraction=\"100\"><text>a</text></answer>"
            "<answer fraction=\"0\"><text>b</text></answer></question>\n"
            "<question type=\"multichoice\"><questiontext><text>Bombe &e; ?</text>"
            "</questiontext></question>\n</quiz>\n";
    const auto r = importQuestionBank(bomb, Xml);
    // The outside entity leaves nothing in the text, and the two blanks around it are reduced to
    // one. The question is imported all the same, with a note that some of its text is missing.
    EXPECT_EQ(shown(r.questionnaire), (std::vector<std::string>{"Externe ?|*a|b"}));
    EXPECT_EQ(notesOf(r), (std::vector<std::string>{"11: entité « ext » définie hors du fichier : "
                                                    "jamais lue, son texte manque"}));
    // Reading stops at the entity that grows too large, yet the question before it is kept. The
    // reason names the expansion limit, so the user is not told that the file is badly formed.
    EXPECT_EQ(leftOut(r.leftOut),
              (std::vector<std::string>{"12: le fichier XML développe ses entités au-delà de la "
                                        "limite permise à la ligne 12 : cette question et la "
                                        "suite ne sont pas lues"}));
}

TEST(BankImport, ACancelledImportTakesNothing) {
    std::string bank;
    for (int i = 0; i < 100; ++i) {
        bank += "Q ? {=a ~b}\n\n";
    }
    ImportProgress progress;
    // The uncancelled run comes first, to show that passing a progress object changes nothing by
    // itself.
    const auto whole = importQuestionBank(bank, Gift, false, &progress);
    EXPECT_FALSE(whole.cancelled);
    // Progress is counted in bytes of the bank and must reach the total at the end, although 80 of
    // the 100 questions are past the limit and not imported.
    EXPECT_EQ(progress.done.load(), bank.size());
    EXPECT_EQ(progress.total.load(), bank.size());
    for (const auto format : {Gift, Aiken, Xml}) {
        // Set before the import starts, so nothing may be taken. The bank is GIFT text in all
        // three runs: for the XML one, the empty list of refusals also shows that cancelling wins
        // over reporting a file that is not XML.
        progress.cancelled = true;
        const auto r = importQuestionBank(bank, format, false, &progress);
        EXPECT_TRUE(r.cancelled);
        EXPECT_TRUE(r.questionnaire.questions.empty());
        EXPECT_TRUE(r.leftOut.empty());
    }
}

TEST(BankFile, TooLargeIsRefusedBeforeItIsRead) {
    TempFolder folder;
    const auto path = folder.path() / "immense.gift";
    { std::ofstream file(path); }
    // One byte over the limit. The size alone must cause the refusal, so no content is needed.
    std::filesystem::resize_file(path, MaxBankBytes + 1); // sparse: nothing written
    const auto large = readBankFile(path.string());
    EXPECT_FALSE(large.bytes);
    EXPECT_EQ(large.error, "le fichier " + path.string() +
                               " fait plus de 64 Mo : c'est trop pour une banque de questions, il "
                               "n'est pas lu.");
    std::filesystem::resize_file(path, 5);
    // Growing an empty file fills it with zero bytes, and five of them remain after the cut. They
    // must all come back, so the bytes cannot be handled as a string that ends at the first zero.
    EXPECT_EQ(readBankFile(path.string()).bytes, std::string(5, '\0'));
    // A file that is not there has its own message, apart from the one for a file that is too
    // large.
    EXPECT_EQ(readBankFile((folder.path() / "absent.gift").string()).error,
              "impossible de lire le fichier " + (folder.path() / "absent.gift").string() + ".");
}
