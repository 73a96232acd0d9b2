#pragma once
// The class dialog "E_Classe", reached from the view panel: every sheet of
// the questionnaire on view with its counts and both marks, the files left
// out and why, the class's figures, the distribution of the marks, per
// question its item figures and how often each proposal was ticked, and the
// test's figures. Its tables are the core's column tables, shown through
// models: the same titles and cells as the headless summary and
// statistics and the workbook write. The dialog reads files only and
// collects into a review state of its own: the sheet on view, its tally and
// the questionnaire of the review stay as they were.

#include "class_list.h"
#include "class_results.h"
#include "mark_bins.h"
#include "marking/review_state.h"
#include "modal_dialog.h"
#include "save_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talora {

class ColumnTableModel;
class PupilTableModel;

// A histogram of marks, painted: one bar per bin, its count above it, the
// bins' edges below.
class MarkHistogram final : public QWidget {
    Q_OBJECT
public:
    explicit MarkHistogram(QWidget* parent = nullptr);
    void setBins(const QString& title, const MarkBins& bins);
    [[nodiscard]] const MarkBins& bins() const { return bins_; }
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] QSize sizeHint() const override { return {320, 190}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {220, 150}; }
    // Where the bars stand, their feet on its bottom edge.
    [[nodiscard]] QRect plotArea() const;

    static const QColor BarColour;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    MarkBins bins_;
};

// One question's proposals as horizontal bars, the share of the pupils who
// ticked each: correct proposals in green and marked "«" as in the grid,
// wrong ones in grey, a wrong one ticked more often than every correct one
// in red.
class ProposalBars final : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        int proposal = 0; // 1 to 8
        QString text;
        bool correct = false;
        bool trap = false; // wrong, and ticked more often than any correct one
        double share = 0;
        QString shareText; // "40 %"
    };
    ProposalBars(QString title, QString figures, bool misleading, std::vector<Bar> bars,
                 QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<Bar>& bars() const { return bars_; }
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] QString figures() const { return figures_; }
    [[nodiscard]] bool misleading() const { return misleading_; }
    // Where bar i is painted, full length (100 %), in widget coordinates.
    [[nodiscard]] QRect barArea(std::size_t i) const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static const QColor CorrectColour;
    static const QColor WrongColour;
    static const QColor TrapColour;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int headerHeight() const;

    QString title_;
    QString figures_;
    bool misleading_;
    std::vector<Bar> bars_;
};

class TE_Classe final : public ModalDialog {
    Q_OBJECT
public:
    explicit TE_Classe(const ReviewContext& context, QWidget* parent = nullptr);
    ~TE_Classe() override;

    // Collects the class of the questionnaire and fills the dialog (the
    // loader's and the grading scale's boxes come now); false, the dialog
    // unchanged, when the questionnaire cannot be loaded.
    bool Collect(const std::string& questionnairePath);
    // Collect, then show modally; false when nothing could be shown.
    bool showClass(const std::string& questionnairePath);

    QLabel* L_Classe;    // the questionnaire and how many sheets
    QLabel* L_Indicatif; // fewer than 10 sheets
    QTabWidget* Onglets;
    // "Élèves"
    QTableView* Grille;    // one row per sheet, sorted by a click on a column's title
    QTableView* Ecartes;   // the files left out, with why
    QLabel* L_Incompletes; // the sheets to check by hand: answers line cut short
    // With a class list (CLASSE.TXT beside the questionnaire): the pupils of
    // the list without a sheet, and the sheets whose name the list lacks.
    QLabel* L_Liste;
    QTableView* Absents;
    QTableView* Inconnus;
    QTableView* Chiffres; // sheets, mean, median, lowest, highest of both marks
    MarkHistogram* Histo_Note;
    MarkHistogram* Histo_20;
    // "Questions": the figures of every question in one table, sorted by a
    // click on a column's title, then each question's proposals as bars.
    QLabel* L_Indices; // what the figures are computed from
    QTableView* Indices;
    QScrollArea* Questions;
    std::vector<ProposalBars*> questionBars;
    // "Test": the figures of the sheets' totals.
    QLabel* L_Test;
    QTableView* Test;
    QPushButton* BitBtn1;
    QPushButton* B_Exporter; // "Exporter…": the class's workbook (.xlsx)

    // The save dialog of the export; the desktop's when not set.
    void setSaveDialog(std::unique_ptr<SaveFileDialog> dialog) { saveDialog_ = std::move(dialog); }
    // Asks where, then writes the workbook of the class on view; says how
    // it went.
    void ExporterClick();

    [[nodiscard]] const std::optional<ClassRoll>& roll() const { return roll_; }

private:
    // The dialog's parts, built in this order (the order of the keyboard's
    // tab key too): the tabs "Élèves", "Questions" and "Test", then the
    // buttons below them.
    void buildPupilsTab();
    void buildQuestionsTab();
    void buildTestTab();
    void buildButtons(QVBoxLayout& layout);
    void fillPupils();
    void fillFigures();
    void fillQuestions();
    void fillIndices();
    void fillTest();
    void fillRoll();

    const ReviewContext& context_;
    // The dialog's own review state: the collection loads the questionnaire
    // into it, never into the review's.
    std::unique_ptr<ReviewState> state_;
    ClassResults results_;
    ItemAnalysis analysis_;
    std::optional<ClassRoll> roll_;
    std::unique_ptr<SaveFileDialog> saveDialog_;
    // The tables' models, the dialog's children, as are the sort proxies.
    PupilTableModel* pupilModel_;
    QSortFilterProxyModel* pupilOrder_;
    ColumnTableModel* leftOutModel_;
    ColumnTableModel* absentModel_;
    ColumnTableModel* unknownModel_;
    ColumnTableModel* figuresModel_;
    ColumnTableModel* questionModel_;
    QSortFilterProxyModel* questionOrder_;
    ColumnTableModel* testModel_;
};

} // namespace talora
