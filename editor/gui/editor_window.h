#pragma once
// TALOEDIT's window: the questions of a questionnaire beside the one being
// edited, its previews, its warnings, and the questionnaire's grading scale
// with the marks it gives. It shows the editor's document and forwards the
// teacher's commands to it; the rules are the document's.

#include "editor_document.h"
#include "editor_prompts.h"

#include <QMainWindow>

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace talora::editor {

class EditorWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(EditorPrompts& prompts, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a questionnaire file (a host path); false when it could not be
    // read (the error was shown).
    bool openFile(const std::string& path);

    // The commands of the menu and the buttons, callable by tests.
    void newQuestionnaire();
    void openCommand();
    bool saveCommand();
    bool saveAsCommand();
    void importCommand();
    void exportCommand(BankFormat format);

    [[nodiscard]] const EditedQuestionnaire& questionnaire() const {
        return document_.questionnaire();
    }
    [[nodiscard]] const std::string& path() const { return document_.path(); }
    [[nodiscard]] bool isModified() const { return document_.isModified(); }
    [[nodiscard]] int currentQuestion() const { return current_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The import of a bank, on another thread, with its progress bar.
    BankImport importAway(const std::string& bytes, BankFormat format);
    void fitScreen();
    void buildMenus();
    QWidget* buildQuestionList();
    QWidget* buildQuestionEditor();
    QWidget* buildPreviews();
    QWidget* buildScale();

    // Keeping the window in step with the model.
    void refreshList();
    void showQuestion(int index);
    void refreshCounters();
    void refreshWarnings();
    void refreshPreviews();
    // The reviewer's grid of the question, built the first time it is needed.
    QTableWidget* grid();
    void refreshGrid(QTableWidget& grid);
    void refreshMarks();
    void refreshTitle();
    void refreshButtons();
    void setModified(bool modified);

    // A text as typed: taken, or refused with the reason shown.
    void questionTextEdited();
    void proposalTextEdited(int slot, const QString& text);
    void correctToggled(int slot, bool checked);
    void coefficientEdited();
    void refuse(const QString& why);
    void showRefusal(const QString& why);

    void questionCommand(EditCommand command);
    void proposalCommand(EditCommand command);

    bool structureMayChange();

    bool confirmDiscard();
    bool saveTo(const std::string& path);
    // The scale's fields and note as the document holds them.
    void showScale();

    EditorPrompts& prompts_;
    EditorDocument document_;
    int current_ = -1;      // question being edited, -1 = none
    int currentSlot_ = 0;   // proposal the proposal commands act on
    bool updating_ = false; // the window is filling its controls
    bool started_ = false;  // the window is built

    QChar decimalSign_ = QLatin1Char('.'); // as the teacher types coefficients

    QListWidget* listeQ_ = nullptr;
    std::array<QPushButton*, 5> questionButtons_{};
    QPlainTextEdit* eQuestion_ = nullptr;
    QLabel* lResteQ_ = nullptr;
    QLabel* lNumero_ = nullptr;
    std::array<QLineEdit*, 8> eProp_{};
    std::array<QCheckBox*, 8> cbCorrecte_{};
    std::array<QLabel*, 8> lReste_{};
    std::array<QPushButton*, 5> proposalButtons_{};
    QLabel* lRefus_ = nullptr;
    QLabel* lAvertissements_ = nullptr;
    QTabWidget* apercu_ = nullptr;
    QLabel* apercuEleve_ = nullptr;
    QWidget* apercuGrillePage_ = nullptr;
    QTableWidget* apercuGrille_ = nullptr; // built when first needed
    std::array<QLineEdit*, 4> eCoef_{};
    QLabel* lBareme_ = nullptr;
    QLabel* lNoteParfaite_ = nullptr;
    QLabel* lNoteVide_ = nullptr;
    QListWidget* listeNotes_ = nullptr;
    QLabel* lFeuilles_ = nullptr;
};

} // namespace talora::editor
