#pragma once
// Makes questionnaire, answer and grading scale files: the bundled sample
// class, and the fixtures of the tests. Texts are given in UTF-8 and written
// in the Windows ANSI code page.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talora::samples {

struct Proposal {
    std::string text;
    bool correct = false;
};

struct Question {
    std::string text;
    std::vector<Proposal> proposals; // at most 8; missing slots are empty and not correct
};

// One 1380-byte record. The opaque areas and the bytes past each text's
// length hold filler, which a reader must ignore.
std::vector<std::uint8_t> questionRecord(const Question& question);
std::string questionnaireFile(const std::vector<Question>& questions);

struct Sheet {
    std::string pupil;
    std::string questionnaire;
    std::string start = "22/12/2026 09:00:00";
    std::string end = "22/12/2026 09:25:00";
    std::string helpCalls = "0";
    std::string answers; // raw bytes, one per question
    std::string lineEnd = "\r\n";
};

// The six lines, each followed by the line end.
std::string answerFile(const Sheet& sheet);

// The answers byte of the given ticked proposals (1 to 8).
char ticks(std::initializer_list<int> proposals);

// The sample questionnaire: ten French geography questions.
std::vector<Question> geographyQuestions();

struct SampleFile {
    std::string name;
    std::string bytes;
};

// Every file of the sample class folder.
std::vector<SampleFile> sampleClass();
// Writes them into folder (created).
void writeSampleClass(const std::filesystem::path& folder);

} // namespace talora::samples
