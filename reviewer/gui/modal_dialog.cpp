/*
 * Shows a dialog modally, or lets a preset answer play the user, giving it fresh contents and a
 * centred place at each appearance; both ways of running go through setVisible.
 */
#include "modal_dialog.h"

#include <QApplication>
#include <QScreen>

namespace talora {

int ModalDialog::runModal() {
    if (!answer_) {
        return exec();
    }
    // Clears the result of an earlier run, so that an answer which presses nothing ends as
    // Rejected.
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
        // Centred on the screen, every time.
        const QWidget* over = QApplication::activeWindow();
        const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

} // namespace talora
