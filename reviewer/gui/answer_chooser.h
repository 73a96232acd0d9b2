#pragma once
// The answer-file chooser "Liste_REP" (caption « Réponses »): the answer
// files (*.REP) of the questionnaire's folder, sorted with letter case
// ignored, first one selected. The list stays as built until the dialog is
// shown again: the main window's "next" walks it.

#include "marking/review_state.h"
#include "modal_dialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QString>

namespace talora {

class TListe_REP final : public ModalDialog {
    Q_OBJECT
public:
    explicit TListe_REP(const ReviewState& state, QWidget* parent = nullptr);

    QListWidget* Liste_R; // the answer files' names, without their folder
    QPushButton* BitBtn1; // « OK »: closes with OK, or Cancel for an empty folder

    // The list as last built.
    [[nodiscard]] int count() const;
    [[nodiscard]] QString entry(int index) const;
    // The selected entry's index; -1 when the list is empty.
    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] QString selectedEntry() const;
    // What the OK button closes the dialog with: Accepted, or Rejected when
    // the folder holds no answer file.
    [[nodiscard]] int buttonResult() const { return buttonResult_; }

public slots:
    // `FormActivate`: the list built again from the folder, its first entry
    // selected, each time the dialog is shown.
    void FormActivate();
    // `Liste_RDblClick`: a double click on an entry acts as « OK ».
    void Liste_RDblClick();

protected:
    void aboutToShow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const ReviewState& state_;
    int buttonResult_ = QDialog::Accepted;
};

} // namespace talora
