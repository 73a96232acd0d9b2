// Writes the seed corpora of the fuzz targets, one folder per target, from
// the sample class and the test fixtures' maker: talora-fuzz-seeds FOLDER
#include "sample_class.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace talora::samples;

namespace {

// One target's folder together with the number of seeds written to it so far. The files are named
// seed-1, seed-2 and so on in the order of the calls, so a second run writes over the same names,
// and a seed inserted in the middle shifts the names after it.
struct Corpus {
    fs::path folder;
    int count = 0;
    // The folder is made here, not up front, so a corpus that gets no seed leaves no folder.
    // Making it again for later seeds does no harm.
    void add(const std::string& bytes) {
        fs::create_directories(folder);
        // Binary mode keeps line ends, zero bytes and 0x1A exactly as they stand in the seed.
        std::ofstream out(folder / ("seed-" + std::to_string(++count)), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

// Puts the control bytes a target reads first in front of the file's bytes. A constant above 255
// in the braces does not compile, and the cast keeps the bit pattern of values such as 0xF3.
std::string prefixed(std::initializer_list<unsigned char> prefix, const std::string& bytes) {
    std::string out;
    for (unsigned char c : prefix) {
        out += static_cast<char>(c);
    }
    return out + bytes;
}

// Takes the first ten bytes of the value as they lie in memory. This relies on the x87 extended
// format of x86, where those ten hold the whole number and the rest is padding; a long double
// shorter than ten bytes would be read past its end.
std::string longDouble(long double value) {
    char bytes[10];
    std::memcpy(bytes, &value, sizeof bytes);
    return std::string(bytes, sizeof bytes);
}

// SZDD: header and blocks of literals only (eight literals per control byte).
std::string szdd(const std::string& data, bool qbasic = false) {
    // The lengths are given because they fix the header at 8 or 10 bytes. The second literal is
    // split before "A_" because A is a hex digit and would otherwise be taken into the \x33
    // escape.
    std::string out = qbasic ? std::string("SZ \x88\xF0\x27\x33\xD1", 8)
                             : std::string("SZDD\x88\xF0\x27\x33"
                                           "A_",
                                           10);
    // The expanded length goes out as four bytes, lowest first: 39 becomes 27 00 00 00 in hex.
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    // Each 0xFF marks eight literals. The last block keeps 0xFF even when fewer follow, so the
    // data simply ends early: 39 bytes give five blocks, the last with seven literals. Empty data
    // gives a header alone.
    for (std::size_t i = 0; i < data.size(); i += 8) {
        out += '\xFF';
        out += data.substr(i, 8);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : talora-fuzz-seeds DOSSIER\n");
        return 2;
    }
    const fs::path top = argv[1];
    const auto sample = sampleClass();
    const auto geography = questionnaireFile(geographyQuestions());

    Corpus questionnaire{top / "questionnaire"};
    // Header: chunk, where a read fails (two bytes), close and missing bits,
    // the answers line.
    questionnaire.add(prefixed({0, 0, 0, 0, 10}, geography));
    // A record is 1380 bytes, so this seed is cut on a record boundary.
    questionnaire.add(prefixed({1, 0, 0, 1, 3}, geography.substr(0, 1380)));
    questionnaire.add(prefixed({0, 200, 0, 0, 5}, geography));
    questionnaire.add(
        prefixed({0, 0, 0, 0, 22}, geography + geography + geography.substr(0, 1380)));
    // 2000 bytes are one whole record and 620 bytes of the next.
    questionnaire.add(prefixed({0, 0, 0, 0, 1}, geography.substr(0, 2000)));
    // 20 records, 21 records, 20 and a half: the limit and beyond it.
    std::string twenty;
    // Whole copies are added until there are at least 27600 bytes, then the resize cuts to exactly
    // 20 records. The loop ends only if the geography file is not empty.
    while (twenty.size() < 20 * 1380) {
        twenty += geography;
    }
    twenty.resize(20 * 1380);
    questionnaire.add(prefixed({0, 0, 0, 0, 24}, twenty));
    questionnaire.add(prefixed({0, 0, 0, 1, 17}, twenty + geography.substr(0, 1380)));
    questionnaire.add(prefixed({9, 0xF3, 0x20, 0, 8}, twenty + geography.substr(0, 690)));
    questionnaire.add(prefixed({0, 0, 0, 2, 0}, geography));

    Corpus answers{top / "answer_file"};
    Corpus lines{top / "line_reader"};
    // One byte per question, ten in all, which is why the writer's seed below passes 10 with it.
    const std::string perfect = "\x02\x0b\x01\x15\x02\x15\x02\x0b\x01\x02";
    // The sheets vary the line end (also CR alone and LF alone), a name longer than the 255 bytes
    // a line may hold, and answers whose bytes are themselves LF, CR and 0x1A. The last has 0x1A
    // inside a time, where the readable text stops; its literal is split so that the digits 25
    // don't join the escape.
    std::vector<std::string> sheets = {
        answerFile({.pupil = "Alice", .questionnaire = "GÉO.QCM", .answers = perfect}),
        answerFile({.pupil = "Félix",
                    .questionnaire = "géo.qcm",
                    .helpCalls = " 3 ",
                    .answers = perfect,
                    .lineEnd = "\r"}),
        answerFile({.pupil = std::string(300, 'x'),
                    .questionnaire = "GÉO.QCM",
                    .answers = "\x0a\x0d\x1a"}),
        answerFile({.pupil = "Zoé", .questionnaire = "GÉO.QCM", .lineEnd = "\n"}),
        "Nom\r\nGÉO.QCM\r\n09:00\r\n09\x1a"
        "25\r\n2\r\n\x05\r\n",
    };
    for (const auto& file : sample) {
        if (file.name.ends_with(".REP")) {
            sheets.push_back(file.bytes);
        }
    }
    // Both corpora get the same sheets behind different control bytes. For the line reader 0x55
    // has bits 0, 2, 4 and 6 set, so the end is tested before every second line, starting with the
    // first.
    for (const auto& sheet : sheets) {
        answers.add(prefixed({0, 0, 9}, sheet));
        lines.add(prefixed({3, 0, 0x55}, sheet));
    }
    answers.add(prefixed({5, 128, 9}, sheets[0]));
    // 0x89 is 9 with the top bit added; the next seed sets that bit too, over 0x13.
    answers.add(prefixed({0, 0, 0x89}, sheets[0])); // the close fails
    answers.add(prefixed({0, 0, 0x93}, sheets[1]));
    // 0xFF asks for the end before every line, and the 100 makes a read fail.
    lines.add(prefixed({1, 100, 0xFF}, sheets[2]));

    // The writer's pass: question count, six length-prefixed lines, then the
    // name as typed.
    Corpus writer{top / "answer_writer"};
    // Each length is one byte and counts bytes, not characters, so a line may hold at most 255;
    // 300 would be written as 44. The typed name needs no length because it takes all that is
    // left.
    auto pass = [](unsigned char questions, std::vector<std::string> six, std::string typed) {
        std::string out(1, static_cast<char>(questions));
        for (const auto& line : six) {
            out += static_cast<char>(line.size());
            out += line;
        }
        return out + typed;
    };
    writer.add(
        pass(10, {"Alice", "GEO.QCM", "05/01/2027 09:00:07", "05/01/2027 09:31:59", "2", perfect},
             "Alice Durand"));
    writer.add(pass(
        3, {"Zo\xe9", "G\xc9O.QCM", "29/02/2024 12:00:00", "", "0", std::string("\x01\x0d\x02", 3)},
        "  Zoé N'Diaye-Œuvray  "));
    // The length 3 is needed here: without it the string would stop at the zero byte and hold two
    // answers.
    writer.add(
        pass(3, {"Bob", "B.QCM", "x", "y", "1", std::string("\x1a\x0a\x00", 3)}, "Bob\rLine"));
    writer.add(pass(2, {"Cut\r", "B.QCM", "", "", "", ""}, "Ali ☺"));

    Corpus scale{top / "grading_scale"};
    // Besides plain forms there are a decimal comma, blanks before and after, and values near the
    // limits of a 32-bit float: 3.402823466E+38 is just under its largest, 1E-39 below its
    // smallest normal value.
    for (const char* field : {"1", "-0.5", ".5", "+12.25e-1", "  2", "1,5", "1 ", "1e38", "2e38",
                              "3.402823466E+38", "1E-39", "0.125"}) {
        scale.add(prefixed({0, 0}, field));
    }
    // The same kind of values as raw ten-byte numbers, marked by 1 where the typed fields have 0.
    // 0.125 is exact in binary, 19.995 is not.
    for (long double v : {1.0L, -0.5L, 0.125L, 1.7e38L, 1e-40L, 2.5e-3L, 19.995L}) {
        scale.add(prefixed({1}, longDouble(v)));
    }
    for (const char* line : {"1&0~-1#-0.5\r\n", "2&-0.5~-1#0\r\n", "3", " 2&0~-1#-0.5",
                             "1 &0~-1#-0.5", "1&0~-1#-0,5\r\nsecond line", "", "#~&"}) {
        scale.add(prefixed({2, 77}, line));
    }
    for (const auto& file : sample) {
        if (file.name.ends_with(".BAR")) {
            scale.add(prefixed({2, 12}, file.bytes));
        }
    }

    // Byte 0: the source folder (A:\\, A:, the diskette's host folder with or
    // without its "/"); the script follows.
    Corpus script{top / "install_script"};
    const std::string full =
        "[LIBRE]\r\n1000\r\n[REPERTOIRE]\r\n\\TALORA\\DATA\r\n"
        "[FICHIER]\r\n_TALOVUE.EX_ \\TALORA\\TALOVUE.EXE\r\n"
        "[FICHIER]\r\n@_LISEZMOI.TXT \\TALORA\\LISEZMOI.TXT\r\n"
        "[PROGRES]\r\n50\r\n[DISK 2]\r\n[FICHIER]\r\n_SOUS\\GEO.QC_ \\TALORA\\DATA\\GEO.QCM\r\n"
        "[PROGRES]\r\n100\r\n[GROUPE]\r\nTALORA pour Windows\r\n"
        "[ITEM]\r\nTALOVUE.EXE\r\n\x1a";
    // The same script runs once with each of the four source folders.
    for (unsigned char source = 0; source < 4; ++source) {
        script.add(prefixed({source}, full));
    }
    script.add(prefixed({0}, "[GROUPE]\r\n\r\n[ITEM]\r\nA B.EXE\r\n[LIBRE]\r\n-1\r\n[PROG\r\n150"));
    // Near misses of section names: a blank in front, small letters, no space before the disk
    // number, no closing bracket, and an item with no line after it.
    script.add(prefixed({0}, "; commentaire\r\n [LIBRE]\r\n[libre]\r\n[DISK1]\r\n[DISK\r\n[ITEM]"));
    // Items that climb above the drive, that hold what a command line or a
    // desktop entry would read as its own, and a line longer than 255 bytes.
    script.add(prefixed({1}, "[GROUPE]\r\nG\r\n[ITEM]\r\n..\\..\\..\\..\\BIN\\SH\r\n"
                             "[ITEM]\r\nA\"B`$(id)%f,2.EXE\r\n[ITEM]\r\n..\\DATA\\X.EXE\r\n"
                             "[ITEM]\r\n" +
                                 std::string(300, 'L') + "\r\n"));
    // Copies onto the links to the outside, through "..", to a host path.
    script.add(prefixed({0}, "[FICHIER]\r\n@_LISEZMOI.TXT \\TALORA\\LIEN\\X.TXT\r\n"
                             "[FICHIER]\r\n@_LISEZMOI.TXT \\TALORA\\GARDE.TXT\r\n"
                             "[FICHIER]\r\n_TALOVUE.EX_ \\..\\..\\X.EXE\r\n"
                             "[FICHIER]\r\n_SOUS\\GEO.QC_ \\TALORA\\" +
                                 std::string(250, 'G') + "\r\n[DISK 3]\r\n[DISK 9]\r\n"));
    // Here the source name climbs with "..", while the target stays an ordinary one.
    script.add(prefixed(
        {2}, "[REPERTOIRE]\r\n\\TALORA\\LIEN\\SOUS\r\n[FICHIER]\r\n_..\\..\\..\\outside\\GARDE.TXT "
             "\\TALORA\\G.TXT\r\n"));

    Corpus lz{top / "lz"};
    lz.add(szdd("Hello, SZDD world: literal blocks only."));
    lz.add(szdd("QBasic header", true));
    lz.add(szdd(""));
    lz.add("plain text, not compressed\r\n");
    // Nine bytes stop inside the header, before its last character and the length.
    lz.add(std::string("SZDD\x88\xF0\x27\x33"
                       "A",
                       9));
    // References into the window of blanks and back into the text.
    lz.add(std::string("SZDD\x88\xF0\x27\x33"
                       "A_\x0c\0\0\0",
                       14) +
           std::string("\x07"
                       "abc\xF0\xF3",
                       6));
    lz.add(geography.substr(0, 3000));

    // The question banks: byte 0 is the format (0 GIFT, 1 Aiken, 2 Moodle XML).
    Corpus bank{top / "question_bank"};
    bank.add(prefixed({0},
                      "// GIFT\n$CATEGORY: $course$/geo\n\n::Q1:: Capitale ? {~Lyon =Paris#oui "
                      "~Lille}\n\n[html]<p>Fleuves &amp; mers ?</p>{~%50%la Loire ~%50%la "
                      "Seine ~le Danube ####bravo}\n\nCourte {=x}\n\nVrai {T}\n\nApp {=a -> "
                      "1 =b -> 2}\n\n[plain]Les signes \\~ \\= \\# \\{ \\} \\: \\\\ {=a "
                      "~%0%%b}\n"));
    // Starts with a UTF-8 byte order mark and mixes line ends. The second question has no ANSWER
    // line, and the third names C where only A exists.
    bank.add(prefixed({1}, "\xEF\xBB\xBF\xC3\x89t\xC3\xA9 ?\r\nA. chaud\r\nB) froid\r\nANSWER: "
                           "A\r\n\r\nSans cl\xC3\xA9\nA. x\nB. y\n\nQ\nA. a\nANSWER: C\n"));
    bank.add(prefixed({2}, "<?xml version=\"1.0\"?>\n<quiz><question type=\"category\"><category>"
                           "<text>x</text></category></question>\n<question "
                           "type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[<p>"
                           "Capitale&nbsp;?</p>]]></text></questiontext><answer "
                           "fraction=\"100\"><text>Rome</text><feedback><text>oui</text>"
                           "</feedback></answer><answer fraction=\"-50\"><text>Milan &amp; "
                           "Turin</text></answer></question>\n<question "
                           "type=\"truefalse\"></question></quiz>\n"));
    // 0xE9, 0xE8 and 0x80 stand alone, so the text is not valid UTF-8 and has to be read as a
    // single-byte code page or refused.
    bank.add(prefixed({0}, "Caf\xE9 ? {=cr\xE8me ~th\x80}\n"));

    // The timed import: the same seeds, and the shapes that once took
    // quadratic time or a deep recursion, each 100 KB or more.
    Corpus speed{top / "question_bank_speed"};
    const auto repeated = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) {
            out += piece;
        }
        return out;
    };
    speed.add(prefixed({0}, "[html]" + repeated("<script>", 15000) + " ? {=a ~b}\n"));
    // The only semicolon comes after all the ampersands. A search for it from each "&" would take
    // about 120000 * 120000 / 2 steps, some seven thousand million.
    speed.add(prefixed({0}, "[html]" + repeated("&", 120000) + "; ? {=a ~b}\n"));
    // 30000 tags are opened and none closed, so a reader that recurses per tag would go that deep.
    speed.add(prefixed({2}, "<quiz><question type=\"multichoice\"><questiontext><text>" +
                                repeated("<b>", 30000) + "x</text></questiontext></question>"));
    speed.add(prefixed({1}, repeated("\n", 200000)));
    speed.add(prefixed({0}, repeated("Q ? {~a ~=b ~%50%c}\n\n", 6000)));

    // The session's requests: method, path, header lines, an empty line, the body.
    Corpus requests{top / "session_requests"};
    requests.add("GET\n/\n\n");
    requests.add("GET\n/api/question/2\n\n");
    requests.add("PUT\n/api/answer/1\nContent-Type: application/json\n\n{\"ticked\":[2,1]}");
    requests.add("POST\n/api/join\nContent-Type: application/json\nOrigin: "
                 "http://10.0.0.2:80\n\n{\"code\":\"123456\",\"name\":\"Zo\xc3\xa9\"}");
    requests.add("POST\n/api/help\nCookie: talora_token=00\nX-Talora-CSRF: 00\n\n");
    requests.add("GET\n/api/state\nHost: evil.example\n\n");
    requests.add("POST\n/api/hand-in\n\n");

    // The codes of answer sheets, as a reader hands them over.
    Corpus code{top / "sheet_code"};
    code.add("TALORA-FEUILLE 1\nQ GEO.QCM\nE 0123456789abcdef\nN 12\nP Zo\xC3\xA9 Martin");
    code.add("TALORA-FEUILLE 1\nQ G\xC3\x89O.QCM\nE 0123456789abcdef\nN 9999");
    // The last digit is g, which is not hexadecimal, and the count is 0.
    code.add("TALORA-FEUILLE 1\nQ A\nE 0123456789abcdeg\nN 0\n");

    // A scan's image: an 8 x 8 grey PNG, a chequer.
    Corpus image{top / "scan_image"};
    // The length 73 is needed because the PNG holds zero bytes: 8 for the signature, 25 for the
    // header chunk, 28 for the data and 12 for the end. A changed byte inside a chunk also needs a
    // new checksum.
    image.add(std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00"
                          "\x00\x08\x00\x00\x00\x08"
                          "\x08\x00\x00\x00\x00\xe1\x64\xe1\x57\x00\x00\x00\x10\x49\x44\x41\x54\x78"
                          "\x9c\x63\x60\xf8\x8f\x06"
                          "\x19\xc8\x12\x01\x00\x7c\x04\x1f\xe1\x12\x17\x04\x1e\x00\x00\x00\x00\x49"
                          "\x45\x4e\x44\xae\x42\x60\x82",
                          73));
    return 0;
}
