/*
 * Turns message requests into application-modal boxes and either runs them or hands them to the
 * preset answer. A question starts as the same box as a notice and has its icon and buttons
 * changed before it is run.
 */
#include "installer_boxes.h"

#include "message_box_factory.h"

#include <QPushButton>

namespace talora {
std::unique_ptr<QMessageBox> makeInstallerBox(const MessageBoxRequest& box, QWidget* parent) {
    auto result = makeMessageBox(box, parent, QStringLiteral("&OK"));
    result->setWindowModality(Qt::ApplicationModal);
    return result;
}

void QtInstallerBoxes::show(const MessageBoxRequest& box) {
    auto dialog = makeInstallerBox(box, owner_.data());
    if (answer_) {
        answer_(*dialog);
        return;
    }
    dialog->exec();
}

bool QtInstallerBoxes::ask(const MessageBoxRequest& question) {
    auto dialog = makeInstallerBox(question, owner_.data());
    dialog->setIcon(QMessageBox::Question);
    // The box's one button becomes "&Oui"; "&Non" is the safe default.
    QPushButton* yes = dialog->defaultButton();
    yes->setText(QStringLiteral("&Oui"));
    QPushButton* no = dialog->addButton(QStringLiteral("&Non"), QMessageBox::RejectRole);
    dialog->setDefaultButton(no);
    dialog->setEscapeButton(no);
    if (answer_) {
        answer_(*dialog);
    } else {
        dialog->exec();
    }
    // The pressed button is compared by address, so "&Non", Escape and a preset answer that
    // presses nothing give false.
    return dialog->clickedButton() == yes;
}

} // namespace talora
