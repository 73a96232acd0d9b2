#include "modal_dialog.h"

namespace talora {

int ModalDialog::runModal() {
    if (!answer_) {
        return exec();
    }
    setResult(QDialog::Rejected);
    show();
    answer_(*this);
    if (isVisible()) {
        hide();
    }
    return result();
}

void ModalDialog::setVisible(bool visible) {
    if (visible && !isVisible()) {
        aboutToShow();
    }
    QDialog::setVisible(visible);
}

} // namespace talora
