#pragma once
// The reviewer's windows over a temporary class folder: recorded boxes, a
// preset open dialog and a chooser that answers by itself.

#include "answer_chooser.h"
#include "main_window.h"
#include "recording_boxes.h"
#include "results_dialog.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <QApplication>

#include <memory>
#include <stdexcept>
#include <string>

namespace talora::testing {

// The host's files, or an error that escapes the reader when told to.
class SwitchableFiles final : public FileSystem {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
        if (!throwOnOpen.empty()) {
            throw std::runtime_error(throwOnOpen);
        }
        return host_.openForReading(path);
    }
    std::string throwOnOpen;

private:
    HostFileSystem host_;
};

struct Windows {
    TempFolder folder;
    RecordingBoxes boxes;
    SwitchableFiles files;
    ReviewContext context{boxes, files, "TALOVUE"};
    ReviewState state;
    TE_FMAIN main{state, context};
    TListe_REP chooser{state};
    TE_Result results{state, context};
    PresetOpenFileDialog* dialog = nullptr;
    // The entry "the user" picks in the chooser before pressing OK (-1: the
    // one selected when it opens).
    int pick = -1;
    int chooserShown = 0;

    Windows() {
        auto preset = std::make_unique<PresetOpenFileDialog>();
        dialog = preset.get();
        main.setOpenDialog(std::move(preset));
        main.setForms(&chooser, &results, nullptr);
        chooser.setAnswer([this](ModalDialog&) {
            ++chooserShown;
            if (pick >= 0) {
                chooser.Liste_R->setCurrentRow(pick);
            }
            chooser.BitBtn1->click();
        });
        results.setAnswer([](ModalDialog& d) { static_cast<TE_Result&>(d).BitBtn1->click(); });
    }

    std::string put(const std::string& name, const std::string& bytes) {
        return folder.write(name, bytes);
    }
    // "The user" picks this file in the open dialog, then clicks view.
    void view(const std::string& questionnairePath) {
        dialog->setNextFileName(questionnairePath);
        main.SB_VISU->click();
    }
    [[nodiscard]] QString cell(int row, int column) const {
        return gridCellText(*main.tableau, row, column);
    }
};

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace talora::testing
