#pragma once
// A review in a temporary class folder: state, recorded boxes, a file system
// that can fail, and the sample maker's files.

#include "faulty_files.h"
#include "marking/review_state.h"
#include "recording_boxes.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <memory>

namespace talora::testing {

struct ReviewFixture {
    TempFolder folder;
    RecordingBoxes boxes;
    FaultyFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    std::unique_ptr<ReviewState> state = std::make_unique<ReviewState>();

    // Writes a file into the class folder; returns its path.
    std::string put(const std::string& name, const std::string& bytes) {
        return folder.write(name, bytes);
    }
    std::string putQuestionnaire(const std::string& name,
                                 const std::vector<samples::Question>& questions) {
        return put(name, samples::questionnaireFile(questions));
    }
    std::string putSheet(const std::string& name, const samples::Sheet& sheet) {
        return put(name, samples::answerFile(sheet));
    }
    // Sets the questionnaire's path and the answer file's name.
    void select(const std::string& questionnaire, const std::string& answerFile = {}) {
        state->questionnaire.path = folder.prefix() + questionnaire;
        state->answerFileName = answerFile;
    }
};

} // namespace talora::testing
