#pragma once
// The main window "E_FMAIN": the tool bar with the view, correction, mode and
// quit commands, and the view panel with the sheet's labels, the answer grid
// "tableau" and the results, close, print, next and class commands.

#include "correction_runs.h"
#include "open_dialog.h"
#include "review_state.h"
#include "wheel_mouse.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    TE_FMAIN(ReviewState& state, const ReviewContext& context, QWidget* parent = nullptr);
    ~TE_FMAIN() override;

    // The dialogs, made after the main window.
    void setForms(TListe_REP* chooser, TE_Result* results, TAboutBox* about);
    void setOpenDialog(std::unique_ptr<OpenFileDialog> dialog);
    OpenFileDialog& OD() { return *OD_; }
    // The class dialog, made when first wanted.
    TE_Classe& classDialog();

    // Tool bar
    QFrame* Panel1;
    QToolButton* SB_VISU;
    QToolButton* SB_COR;
    QToolButton* SB_COR_TOUT;
    QToolButton* SB_PRINTER;
    QToolButton* SB_SCREEN;
    QToolButton* SB_QUIT;
    QToolButton* SB_IMPRIMANTE; // printer mode: the printer set-up
    // View panel
    QWidget* Panel;
    QFrame* Panel2;
    QLabel* Nom_Qcm;
    QLabel* Nom_Rpp;
    QLabel* Nom;
    QLabel* Debut;
    QLabel* Fin;
    QFrame* Panel3;
    QPushButton* Button1;
    QPushButton* Button2;
    QToolButton* SBPrint;
    QToolButton* SBNext;
    QToolButton* SBClasse;     // the class of the questionnaire on view
    QToolButton* SBApercu;     // the print preview of the sheet on view
    QToolButton* SBImprimante; // the printer set-up, as SB_IMPRIMANTE
    QTableWidget* tableau;
    TIntellimouse* Intellimouse1;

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
    void SBApercuClick();
    // The set-up buttons' tool tips name the printer chosen.
    void showPrinterChoice();

protected:
    void showEvent(QShowEvent* event) override;
    std::string formClassName() const override { return "TE_FMAIN"; }
    std::string formTitle() const override;
    ScreenPoint formClientOrigin() const override;

private:
    void FormCreate();
    void buildToolBar();
    void buildViewPanel();
    void prepareOpenDialog();
    void viewQuestionnaire(const std::string& path);
    void viewAnswerFile(const std::string& path);
    // Runs a command; an error that escapes it goes to the application's box.
    void command(const std::function<void()>& body);

    bool commandRunning_ = false;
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
