#pragma once
// The window's paper tests: "Feuilles réponses…" prints the answer sheets
// (one per pupil of CLASSE.TXT beside the questionnaire, or as many numbered
// sheets as the teacher asks) and the question paper on the printer chosen
// for the session, or writes them as PDF files when that choice is a PDF
// file or no printer exists;
// "Lire des copies scannées…" reads the chosen scans with a progress bar and
// opens the review of the sheets, whose answer files it then writes into the
// questionnaire's folder. Each modal step is behind a seam that a test
// answers.

#include "save_dialog.h"
#include "sheet_layout.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace talora {

class TE_FMAIN;
class TE_Copies;

struct PaperDialogs {
    std::shared_ptr<SaveFileDialog> save = std::make_shared<QtSaveFileDialog>();
    // How many numbered sheets, when no class list is beside the questionnaire.
    std::function<std::optional<int>(QWidget* parent)> askCopies;
    // The paper the sheets are printed on; nullopt when cancelled.
    std::function<std::optional<scanning::Paper>(QWidget* parent)> askPaper;
    // The scans to read (host paths), opened in folder; empty when cancelled.
    std::function<std::vector<std::string>(QWidget* parent, const std::string& folder)> chooseScans;
    // Runs the review dialog (modal).
    std::function<void(TE_Copies& dialog)> review;
};

PaperDialogs qtPaperDialogs();

void wirePaper(TE_FMAIN& window, PaperDialogs dialogs = qtPaperDialogs());

} // namespace talora
