#include "installer_boxes.h"

#include <QPushButton>

namespace talora {
namespace {

QMessageBox::Icon qtIcon(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Error:
    case BoxIcon::Stop:
        return QMessageBox::Critical;
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

std::unique_ptr<QMessageBox> makeInstallerBox(const MessageBoxRequest& box, QWidget* parent) {
    auto result = std::make_unique<QMessageBox>(parent);
    result->setIcon(qtIcon(box.icon));
    result->setWindowTitle(QString::fromStdString(box.caption));
    result->setTextFormat(Qt::PlainText);
    result->setText(QString::fromStdString(box.text));
    result->setWindowModality(Qt::ApplicationModal);
    QPushButton* ok = result->addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    result->setDefaultButton(ok);
    result->setEscapeButton(ok);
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

} // namespace talora
