#pragma once
// The results dialog "E_Result": the sheet's counts, its help-call line and
// the proposed mark, refilled each time it is about to appear.

#include "modal_dialog.h"
#include "review_state.h"

#include <QLabel>
#include <QPushButton>

namespace talora {

class TE_Result final : public ModalDialog {
    Q_OBJECT
public:
    TE_Result(const ReviewState& state, const ReviewContext& context, QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* B;
    QLabel* M;
    QLabel* O;
    QLabel* A;
    QLabel* L_Note;
    QPushButton* BitBtn1;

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
