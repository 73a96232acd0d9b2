#pragma once
// TALOXE's window: the welcome page with the picture and the pupil's name,
// one page per question with the overview of all of them, and the page that
// says the test is handed in.

#include "taker_boxes.h"
#include "test_session.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace talora::taker {

struct WindowSetup {
    Clock& clock;
    AnswerOutput& output;
    std::string journalFolder;
    TakerBoxes& boxes;
    QString picturePath; // TALOXE.BMP
    // Each new pass in an order of its own drawn from here; null: the file's.
    RandomSource* shuffle = nullptr;
};

class TakerWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TakerWindow(WindowSetup setup, QWidget* parent = nullptr);
    ~TakerWindow() override;

    // Reads the questionnaire and shows the welcome page; false, after a box
    // that says why, when it cannot be used.
    bool openQuestionnaire(const std::string& path);
    [[nodiscard]] const TestSession* session() const { return session_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void B_COMMENCERClick();
    void B_PRECEDENTEClick();
    void B_SUIVANTEClick();
    void B_AIDEClick();
    void B_TERMINERClick();
    void CB_Click(int shownIndex);

    void buildWelcome();
    // The page, made on its first call.
    QWidget* questionPage();
    QWidget* handedInPage();
    void buildQuestion();
    void buildHandedIn();
    void addShortcuts();
    void fillOverview();
    void showQuestion();
    void refreshOverview();
    void refreshHelp();
    void toggleShown(int shownIndex);
    void move(std::size_t question);
    void warnIfJournalBroken();
    // Where the question on view stands in the pupil's order, from 0.
    [[nodiscard]] std::size_t shownPosition() const;

    WindowSetup setup_;
    std::unique_ptr<TestSession> session_;
    PupilOrder order_;       // the pass's order: the file's, or the pupil's own
    std::vector<int> shown_; // proposal slots of the question on view
    bool journalWarned_ = false;

    QStackedWidget* pages_ = nullptr;
    QWidget* questionPage_ = nullptr; // null until the test starts
    QWidget* handedInPage_ = nullptr; // null until it is handed in
    QLabel* image_ = nullptr;
    QLabel* lQcm_ = nullptr;
    QLabel* lNombre_ = nullptr;
    QLineEdit* eNom_ = nullptr;
    QLabel* lErreur_ = nullptr;
    QPushButton* bCommencer_ = nullptr;
    QLabel* lNumero_ = nullptr;
    QLabel* lQuestion_ = nullptr;
    QLabel* lVide_ = nullptr;
    std::vector<QCheckBox*> boxes_;
    std::vector<QLabel*> texts_; // the proposals' texts beside their boxes
    QWidget* apercu_ = nullptr;
    std::vector<QPushButton*> overview_;
    QPushButton* bPrecedente_ = nullptr;
    QPushButton* bSuivante_ = nullptr;
    QPushButton* bAide_ = nullptr;
    QLabel* lAide_ = nullptr;
    QPushButton* bTerminer_ = nullptr;
    QLabel* lRemis_ = nullptr;
    QLabel* lFichier_ = nullptr;
};

} // namespace talora::taker
