#pragma once
// The review of scanned sheets before their answer files are written: each
// sheet's image with every box's decision drawn over it. The teacher clicks a
// box (or goes from one uncertain box to the next with N and sets it with
// the space bar: ticked or not), zooms with + and -, and sees the sheet's
// proposed mark change; "Écrire les fichiers" writes every sheet left with no
// uncertain box.

#include "marking/review_state.h"
#include "paper_reading.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace talora {

// One sheet drawn with its boxes; a click on a box reports it.
class ScanView final : public QWidget {
    Q_OBJECT
public:
    explicit ScanView(QWidget* parent);
    void setSheet(const ScannedSheet* sheet, const PaperQuestionnaire* questionnaire);
    void setSelected(std::optional<std::size_t> box);
    void setZoom(double zoom);
    [[nodiscard]] double zoom() const { return zoom_; }
    // The box under a point of the widget, if any.
    [[nodiscard]] std::optional<std::size_t> boxAt(QPointF point) const;
    // The box's outline in the widget's coordinates.
    [[nodiscard]] QPolygonF boxOutline(std::size_t box) const;

signals:
    void boxClicked(std::size_t box);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const ScannedSheet* sheet_ = nullptr;
    const PaperQuestionnaire* questionnaire_ = nullptr;
    QImage image_;
    double zoom_ = 0.5;
    std::optional<std::size_t> selected_;
};

class TE_Copies final : public QDialog {
    Q_OBJECT
public:
    // The boxes the teacher set on these very pages before are set again
    // (decisions: where they are kept; empty keeps nothing).
    TE_Copies(QWidget* parent, PaperQuestionnaire questionnaire, std::vector<ScannedSheet> sheets,
              std::string folder, const ReviewContext& context,
              std::string decisions = decisionsFolder());

    // What "Écrire les fichiers" wrote: one line a sheet.
    [[nodiscard]] const std::vector<std::string>& report() const { return report_; }
    [[nodiscard]] const std::vector<ScannedSheet>& sheets() const { return sheets_; }

    QListWidget* Liste_Copies = nullptr;
    ScanView* Vue_Copie = nullptr;
    QLabel* L_Note = nullptr;
    QLabel* L_Case = nullptr;
    QPushButton* BT_Ecrire = nullptr;

    void showSheet(int index);
    // The next uncertain box from the one selected, over all the sheets.
    void nextUncertain();
    // Sets the selected box: ticked when it was not, not ticked when it was.
    void toggleSelected();
    void writeFiles();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void boxClicked(std::size_t box);
    void refresh();
    QString entryText(std::size_t index) const;

    PaperQuestionnaire questionnaire_;
    std::vector<ScannedSheet> sheets_;
    std::string folder_;
    const ReviewContext& context_;
    std::string decisions_;
    int current_ = -1;
    std::optional<std::size_t> selected_;
    QScrollArea* scroll_ = nullptr;
    std::vector<std::string> report_;
};

} // namespace talora
