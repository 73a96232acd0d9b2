/*
 * Builds questionnaires and answer sheets as byte strings in memory, and writes a folder of them
 * on request. Questions become fixed-size records that are simply joined, while a sheet becomes
 * lines of text followed by raw answer bytes. The sample class starts from one string of perfect
 * answers and changes single bytes of it to get each pupil's case. Tests use the same builders, so
 * a change of layout here reaches their fixtures too.
 */
#include "sample_class.h"

#include "ansi.h"

#include <fstream>
#include <stdexcept>

namespace talora::samples {
namespace {

// Writes a length byte at "at" and the text after it, so the field takes capacity + 1 bytes. The
// capacity must not exceed 255, the most the length byte can hold. Bytes past the text keep their
// filler.
void putShortString(std::vector<std::uint8_t>& record, std::size_t at, std::size_t capacity,
                    const std::string& utf8) {
    // Converted before the check, because the limit counts ANSI bytes: "été" takes 5 bytes in
    // UTF-8 but 3 here.
    const std::string bytes = ansi(utf8);
    if (bytes.size() > capacity) {
        throw std::invalid_argument("text longer than its field: " + utf8);
    }
    record[at] = static_cast<std::uint8_t>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        record[at + 1 + i] = static_cast<std::uint8_t>(bytes[i]);
    }
}

} // namespace

// The question text fills bytes 0 to 255 and an opaque area 256 to 473. Eight proposals of 110
// bytes follow, up to 1353, then a second opaque area to 1379.
std::vector<std::uint8_t> questionRecord(const Question& question) {
    // Filler everywhere first: "~" in the text areas, 0xA5 in the opaque ones.
    std::vector<std::uint8_t> record(1380, '~');
    for (std::size_t i = 256; i < 474; ++i) {
        record[i] = 0xA5;
    }
    for (std::size_t i = 1354; i < 1380; ++i) {
        record[i] = 0xA5;
    }
    putShortString(record, 0, 255, question.text);
    if (question.proposals.size() > 8) {
        throw std::invalid_argument("more than eight proposals");
    }
    // Runs over all eight slots even when fewer proposals are given. A missing one gets length 0
    // and flag 0, where the filler would otherwise read as a length of 126.
    for (std::size_t k = 0; k < 8; ++k) {
        // Proposal 2 (k = 1) starts at 584: its length is there, its text from 585 to 692 and its
        // flag at 693.
        const std::size_t at = 474 + 110 * k;
        const Proposal empty;
        const Proposal& p = k < question.proposals.size() ? question.proposals[k] : empty;
        putShortString(record, at, 108, p.text);
        record[at + 109] = p.correct ? 1 : 0;
    }
    return record;
}

// There is no header or separator, so ten questions make 13800 bytes and an empty list makes an
// empty file.
std::string questionnaireFile(const std::vector<Question>& questions) {
    std::string out;
    for (const auto& q : questions) {
        const auto record = questionRecord(q);
        out.append(record.begin(), record.end());
    }
    return out;
}

std::string answerFile(const Sheet& sheet) {
    std::string out;
    for (const std::string* line :
         {&sheet.pupil, &sheet.questionnaire, &sheet.start, &sheet.end, &sheet.helpCalls}) {
        out += ansi(*line);
        out += sheet.lineEnd;
    }
    // Added without ansi(): these are tick bits, not text, and a conversion could change them.
    out += sheet.answers;
    out += sheet.lineEnd;
    return out;
}

char ticks(std::initializer_list<int> proposals) {
    unsigned byte = 0;
    for (int k : proposals) {
        // {1, 3, 5} gives 1 + 4 + 16 = 21. A number given twice changes nothing.
        byte |= 1u << (k - 1);
    }
    return static_cast<char>(byte);
}

// perfectGeography repeats the correct proposals by position. Reordering questions or proposals
// here means changing it as well.
std::vector<Question> geographyQuestions() {
    return {
        {"Quelle est la capitale de la France ?",
         {{"Lyon"}, {"Paris", true}, {"Marseille"}, {"Lille"}}},
        {"Quels fleuves traversent la France ?",
         {{"la Loire", true}, {"le Rhône", true}, {"le Danube"}, {"la Seine", true}}},
        {"Quel est le plus haut sommet des Alpes ?",
         {{"le mont Blanc", true}, {"le Cervin"}, {"le mont Rose"}}},
        {"Quelles villes sont des ports ?",
         {{"Brest", true}, {"Dijon"}, {"Le Havre", true}, {"Nancy"}, {"Marseille", true}}},
        {"Combien la France compte-t-elle de régions métropolitaines depuis 2016 ?",
         {{"12"}, {"13", true}, {"22"}, {"27"}}},
        {"Quels pays ont une frontière avec la France ?",
         {{"l'Espagne", true},
          {"le Portugal"},
          {"la Belgique", true},
          {"l'Autriche"},
          {"la Suisse", true}}},
        {"Quelle mer borde la Corse ?",
         {{"la mer du Nord"}, {"la Méditerranée", true}, {"la Manche"}}},
        {"Quels massifs se trouvent en France ?",
         {{"les Vosges", true}, {"le Jura", true}, {"les Carpates"}, {"le Massif central", true}}},
        {"Quel océan borde la Bretagne ?",
         {{"l'océan Atlantique", true}, {"l'océan Pacifique"}, {"l'océan Indien"}}},
        {"Dans quelle région se trouve le pont du Gard ?",
         {{"en Provence"}, {"en Occitanie", true}, {"en Bretagne"}, {"en Alsace"}}},
    };
}

namespace {

// The perfect answers of the geography questionnaire, question by question.
std::string perfectGeography() {
    // The bytes are 2, 11, 1, 21, 2, 21, 2, 11, 1 and 2. None is 13, which would end the answers
    // line early.
    return {ticks({2}),       ticks({1, 2, 4}), ticks({1}),       ticks({1, 3, 5}), ticks({2}),
            ticks({1, 3, 5}), ticks({2}),       ticks({1, 2, 4}), ticks({1}),       ticks({2})};
}

// Works on its own copy, so calls can be nested and the perfect string stays as it was. Questions
// count from 1 and must exist in the string.
std::string with(std::string answers, std::size_t question, char byte) {
    answers[question - 1] = byte;
    return answers;
}

} // namespace

std::vector<SampleFile> sampleClass() {
    const std::string perfect = perfectGeography();
    std::vector<SampleFile> files;
    files.push_back({"GEO.QCM", questionnaireFile(geographyQuestions())});
    files.push_back({"GEO.BAR", "1&-0.5~-1#-0.5\r\n"});

    // Fields a sheet does not name keep the defaults of Sheet, such as no help calls and CR LF
    // line ends. Hugo's ticks {2, 4} make 2 + 8 = 10, and Inès's {1, 3, 4} make 1 + 4 + 8 = 13.
    auto add = [&files](const std::string& name, const Sheet& sheet) {
        files.push_back({name, answerFile(sheet)});
    };
    // Every correct proposal ticked and nothing else.
    add("ALICE.REP", {.pupil = "Alice Durand", .questionnaire = "GEO.QCM", .answers = perfect});
    // Wrong ticks: Lyon with Paris, every city as a port, 12 regions.
    add("BRUNO.REP",
        {.pupil = "Bruno Petit",
         .questionnaire = "GEO.QCM",
         .answers = with(with(with(perfect, 1, ticks({1, 2})), 4, ticks({1, 2, 3, 4, 5})), 5,
                         ticks({1}))});
    // Correct proposals left out.
    add("CHLOE.REP", {.pupil = "Chloé Martin",
                      .questionnaire = "GEO.QCM",
                      .answers = with(with(with(perfect, 2, ticks({1})), 6, ticks({1})), 8, 0)});
    // Three calls for help and one wrong answer.
    add("DAVID.REP", {.pupil = "David Leroy",
                      .questionnaire = "GEO.QCM",
                      .helpCalls = "3",
                      .answers = with(perfect, 10, ticks({1}))});
    // A sheet of another questionnaire.
    add("EMMA.REP", {.pupil = "Emma Garnier", .questionnaire = "HIST.QCM", .answers = perfect});
    // Lines ended by CR alone, questionnaire named in small letters.
    add("FELIX.REP", {.pupil = "Félix Bernard",
                      .questionnaire = "geo.qcm",
                      .helpCalls = "1",
                      .answers = with(perfect, 3, 0),
                      .lineEnd = "\r"});
    // An answers line that stops after question 4; the help-call line is no number.
    add("GAELLE.REP", {.pupil = "Gaëlle Roux",
                       .questionnaire = "GEO.QCM",
                       .helpCalls = "aucun",
                       .answers = perfect.substr(0, 4)});
    // Answer bytes of 10 (an LF, an ordinary byte of the line).
    add("HUGO.REP", {.pupil = "Hugo Lefèvre",
                     .questionnaire = "GEO.QCM",
                     .helpCalls = "2",
                     .answers = with(with(perfect, 1, ticks({2, 4})), 8, ticks({2, 4}))});
    // An answer byte of 13 (a CR) ends the answers line at question 4.
    add("INES.REP", {.pupil = "Inès Moreau",
                     .questionnaire = "GEO.QCM",
                     .answers = with(perfect, 4, ticks({1, 3, 4}))});
    return files;
}

void writeSampleClass(const std::filesystem::path& folder) {
    // A folder that already exists is no error; files with other names in it are left alone.
    std::filesystem::create_directories(folder);
    for (const auto& file : sampleClass()) {
        // Binary mode matters: on Windows, text mode would put a CR before each byte 10, including
        // Hugo's answers.
        std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // Also catches a file that could not be opened, since writing to a failed stream does
        // nothing. Files written before it stay in the folder.
        if (!out) {
            throw std::runtime_error("cannot write " + (folder / file.name).string());
        }
    }
}

} // namespace talora::samples
