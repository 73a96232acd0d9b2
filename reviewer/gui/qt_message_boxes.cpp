#include "qt_message_boxes.h"

#include <QApplication>
#include <QPushButton>

namespace talora {
namespace {

QtMessageBoxes::Answer& presetAnswer() {
    static QtMessageBoxes::Answer answer;
    return answer;
}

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

std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& box, QWidget* parent) {
    auto result = std::make_unique<QMessageBox>(parent);
    result->setIcon(qtIcon(box.icon));
    result->setWindowTitle(QString::fromStdString(box.caption));
    // A CR inside a text starts a new line, as it did on the old desktop.
    QString text = QString::fromStdString(box.text);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result->setText(text);
    result->setTextFormat(Qt::PlainText);
    QPushButton* ok = result->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    result->setDefaultButton(ok);
    result->setEscapeButton(ok);
    return result;
}

void QtMessageBoxes::show(const MessageBoxRequest& box) {
    auto dialog = makeMessageBox(box, QApplication::activeWindow());
    if (presetAnswer()) {
        presetAnswer()(*dialog);
        return;
    }
    dialog->exec();
}

void QtMessageBoxes::setAnswer(Answer answer) {
    presetAnswer() = std::move(answer);
}

} // namespace talora
