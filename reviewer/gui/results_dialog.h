#pragma once
// The results dialog "E_Result": the sheet's counts, its help-call line and
// the proposed mark, refilled each time it is about to appear.

#include "marking/review_state.h"
#include "modal_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace talora {

class TE_Result final : public ModalDialog {
    Q_OBJECT
public:
    TE_Result(const ReviewState& state, const ReviewContext& context, QWidget* parent = nullptr);

    QLabel* Label1;       // « Bonne(s) réponse(s) »
    QLabel* Label2;       // « Mauvaise(s) réponse(s) »
    QLabel* Label3;       // « Oubli(s) de réponse(s) »
    QLabel* Label4;       // « Note proposée »
    QLabel* Label5;       // « Appel(s) de l'aide »
    QLabel* B;            // the good answers' count
    QLabel* M;            // the bad answers' count
    QLabel* O;            // the forgotten answers' count
    QLabel* A;            // the help calls' count
    QLabel* L_Note;       // the proposed mark
    QPushButton* BitBtn1; // « OK »

public slots:
    // Reads the grading scale (its boxes come now, before the dialog is
    // visible) and fills the five value labels.
    void FormShow();

protected:
    void aboutToShow() override { FormShow(); }

private:
    const ReviewState& state_;
    const ReviewContext& context_;
};

} // namespace talora
