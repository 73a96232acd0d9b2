/*
 * Builds each box through the shared factory, then either runs it until it is answered or hands it
 * to the preset answer.
 */
#include "installer_boxes.h"

#include "message_box_factory.h"

namespace talora {
std::unique_ptr<QMessageBox> makeInstallerBox(const MessageBoxRequest& box, QWidget* parent) {
    auto result = makeMessageBox(box, parent, QStringLiteral("&OK"));
    result->setWindowModality(Qt::ApplicationModal);
    return result;
}

void QtInstallerBoxes::show(const MessageBoxRequest& box) {
    // owner_ reads as null once its window is destroyed.
    auto dialog = makeInstallerBox(box, owner_.data());
    if (answer_) {
        answer_(*dialog);
        return;
    }
    dialog->exec();
}

} // namespace talora
