#pragma once
// The main window "E_FMAIN": the tool bar with the view, correction, mode and
// quit commands, and the view panel with the sheet's labels, the answer grid
// "tableau" and the results, close, print, next and class commands.

#include "correction_runs.h"
#include "marking/review_state.h"
#include "open_dialog.h"
#include "wheel_mouse.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talora {

class TListe_REP;
class TE_Result;
class TAboutBox;
class TE_Classe;
class PrinterSession;

// The text of a grid cell as the core numbers the rows: row 0 is the fixed
// header row, rows 1 to 161 the grid's body.
QString gridCellText(const QTableWidget& grid, int row, int column);

class TE_FMAIN final : public QWidget, public FormWindow {
    Q_OBJECT
public:
    // Whole: the window is made at once. ToolBarFirst: only its tool bar, the
    // whole of what its first frame shows; the view panel, hidden until a
    // sheet is on view, is made once that frame is on the screen (see
    // finishAfterFirstFrame), so that the window comes up without waiting
    // for the fonts of the panel and of the dialogs.
    enum class Making { Whole, ToolBarFirst };
    TE_FMAIN(ReviewState& state, const ReviewContext& context, QWidget* parent = nullptr,
             Making making = Making::Whole);
    ~TE_FMAIN() override;

    // For a window made ToolBarFirst: once its first frame is painted, makes
    // the view panel, runs rest (the program makes its dialogs there), then
    // shows the About box and opens the start file. Until then the commands
    // are ignored. Nothing is run if the window was closed meanwhile.
    void finishAfterFirstFrame(std::function<void()> rest);
    // When no frame has been painted this long after the show, the window
    // is finished without it.
    static constexpr int FinishWithoutFrameMs = 1500;

    // The dialogs, made after the main window.
    void setForms(TListe_REP* chooser, TE_Result* results, TAboutBox* about);
    void setOpenDialog(std::unique_ptr<OpenFileDialog> dialog);
    OpenFileDialog& OD() { return *OD_; }
    // The class dialog, made when first wanted.
    TE_Classe& classDialog();

    // Tool bar
    QFrame* Panel1 = nullptr;
    QToolButton* SB_VISU = nullptr;       // « Visualise les réponses d'un élève »
    QToolButton* SB_COR = nullptr;        // « Corrige un questionnaire »
    QToolButton* SB_COR_TOUT = nullptr;   // « Corrige tous les questionnaires »
    QToolButton* SB_PRINTER = nullptr;    // « Impression sur l'imprimante » (printer mode)
    QToolButton* SB_SCREEN = nullptr;     // « Visualisation sur l'écran » (screen mode)
    QToolButton* SB_QUIT = nullptr;       // « Quitte TALOVUE »
    QToolButton* SB_IMPRIMANTE = nullptr; // printer mode: the printer set-up
    QToolButton* SB_FEUILLES = nullptr;   // printer mode: the paper test's answer sheets
    QToolButton* SB_COPIES = nullptr;     // printer mode: the scanned sheets read
    // View panel
    QWidget* Panel = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Nom_Qcm = nullptr; // the questionnaire's file name
    QLabel* Nom_Rpp = nullptr; // the answer file's name
    QLabel* Nom = nullptr;     // the pupil's name (line 1)
    QLabel* Debut = nullptr;   // the start of the pass (line 3)
    QLabel* Fin = nullptr;     // the end of the pass (line 4)
    QFrame* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;      // « &Résultats »: the results dialog
    QPushButton* Button2 = nullptr;      // « &Fermer »: back to the tool bar
    QToolButton* SBPrint = nullptr;      // « Impression des réponses »
    QToolButton* SBNext = nullptr;       // « Fichier suivant »
    QToolButton* SBClasse = nullptr;     // the class of the questionnaire on view
    QToolButton* SBApercu = nullptr;     // the print preview of the sheet on view
    QToolButton* SBImprimante = nullptr; // the printer set-up, as SB_IMPRIMANTE
    QTableWidget* tableau = nullptr;
    TIntellimouse* Intellimouse1 = nullptr;

    // The position, in the chooser's list, of the answer file on view.
    std::int16_t currentIndex = 0;

    // The printing commands. Each is given this window; left empty, the
    // button does nothing. SBPrint prints the sheet on view (Corrige_Imprime);
    // SB_COR and SB_COR_TOUT run the two correction runs, with the seams that
    // correctionSeams() gives.
    struct PrintCommands {
        std::function<void(TE_FMAIN&)> printSheet;
        std::function<void(TE_FMAIN&)> correctOne;
        std::function<void(TE_FMAIN&)> correctAll;
        // The printer set-up dialog and the preview of the sheet on view.
        std::function<void(TE_FMAIN&)> setUpPrinter;
        std::function<void(TE_FMAIN&)> previewSheet;
        // The printer the commands use for the session.
        std::shared_ptr<PrinterSession> session;
    } printing;

    // The paper tests: "Feuilles réponses…" (the answer sheets and the
    // question paper as PDF files) and "Lire des copies scannées…" (the
    // scans read, reviewed and written as answer files).
    struct PaperCommands {
        std::function<void(TE_FMAIN&)> answerSheets;
        std::function<void(TE_FMAIN&)> readScans;
    } paper;

    // What the printing commands work with.
    ReviewState& state() { return state_; }
    const ReviewContext& context() const { return context_; }
    // The open dialog (prepared or not, as the one-file and all-files runs
    // want it), the chooser, the hourglass and the all-files progress.
    CorrectionSeams correctionSeams();
    // The hourglass cursor (true), or back to the normal arrow (false).
    static void setHourglass(bool on);

    // Reads the current answer file and, when it can be read and belongs to
    // the questionnaire, shows it: labels, grid, tally.
    void ShowAnswerSheet();

    // The file TALOVUE was started with, opened once the About box is closed:
    // a questionnaire as if the open dialog had returned it, or an answer
    // file with the questionnaire that its line 2 names.
    void setStartFile(std::string path) { startFile_ = std::move(path); }
    void openStartFile(const std::string& path);
    // A file handed over by a later start of the program: the window comes
    // to the front and opens it as a start file, at once when it is idle,
    // otherwise once the command under way (a dialog open) is over.
    void openHandedFile(const std::string& path);

public slots:
    void FormShow();
    void SB_VISUClick();
    void SBNextClick();
    void SBClasseClick();
    void Button1Click();
    void Button2Click();
    void SBPrintClick();
    void SB_PRINTERClick();
    void SB_SCREENClick();
    void SB_CORClick();
    void SB_COR_TOUTClick();
    void SB_QUITClick();
    void SB_IMPRIMANTEClick();
    void SB_FEUILLESClick();
    void SB_COPIESClick();
    void SBApercuClick();
    // The set-up buttons' tool tips name the printer chosen.
    void showPrinterChoice();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    std::string formClassName() const override { return "TE_FMAIN"; }
    std::string formTitle() const override;
    ScreenPoint formClientOrigin() const override;

private:
    void FormCreate();
    void buildToolBar();
    void buildViewPanel();
    void makeViewPanel();
    void finishStart();
    void prepareOpenDialog();
    void viewQuestionnaire(const std::string& path);
    void viewAnswerFile(const std::string& path);
    // Runs a command; an error that escapes it goes to the application's box.
    void command(const std::function<void()>& body);

    bool commandRunning_ = false;
    // False from a ToolBarFirst making until the view panel and the dialogs
    // are made.
    bool ready_ = true;
    std::function<void()> afterFirstFrame_; // until the window is finished
    std::deque<std::string> handedFiles_;   // waiting for the window to be idle
    void openNextHandedFile();
    std::string startFile_;
    ReviewState& state_;
    const ReviewContext& context_;
    std::unique_ptr<OpenFileDialog> OD_;
    TListe_REP* Liste_REP_ = nullptr;
    TE_Result* E_Result_ = nullptr;
    TAboutBox* AboutBox_ = nullptr;
    std::unique_ptr<TE_Classe> E_Classe_;
};

} // namespace talora
