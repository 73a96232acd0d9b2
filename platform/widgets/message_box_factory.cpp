/*
 * Turns a message-box request into a ready but unshown QMessageBox, translating the icon and
 * cleaning up line ends on the way. The caller owns the result; if it has a parent, release it
 * before the parent goes, since Qt deletes children with their parent.
 */
#include "message_box_factory.h"

#include <QLabel>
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

std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& box, QWidget* parent,
                                            const QString& okText) {
    auto result = std::make_unique<QMessageBox>(parent);
    // Set before the lookup below, which relies on the object name Qt gives its icon label; if no
    // such label is found, only the spoken name is lost.
    result->setIcon(qtIcon(box.icon));
    // The icon is a picture: a screen reader says what it means.
    if (auto* icon = result->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        icon->setAccessibleName(box.icon == BoxIcon::Information ? QStringLiteral("Information")
                                : box.icon == BoxIcon::None      ? QStringLiteral("Message")
                                                                 : QStringLiteral("Erreur"));
    }
    result->setWindowTitle(QString::fromStdString(box.caption));
    QString text = QString::fromStdString(box.text);
    // The pair must be replaced first: the other way round, "a\r\nb" would become two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Keeps markup in the message visible as typed characters.
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    // A detail text makes Qt add a button to unfold it, so it is set only when there is something
    // to unfold.
    if (!box.detail.empty()) {
        result->setDetailedText(QString::fromStdString(box.detail));
    }
    QPushButton* ok = result->addButton(okText, QMessageBox::AcceptRole);
    result->setDefaultButton(ok);
    result->setEscapeButton(ok);
    return result;
}

} // namespace talora
