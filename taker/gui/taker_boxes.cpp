/*
 * Puts messages and questions to the pupil, either in real modal Qt boxes or, for a test, as
 * entries in a list that can be read back. The Qt version builds a fresh box for each call and
 * blocks in exec() until it is closed. The preset version opens nothing: it logs the call and
 * takes the answer to a question from a queue filled beforehand.
 */
#include "taker_boxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace talora::taker {

namespace {
QMessageBox::Icon iconOf(Tone tone) {
    switch (tone) {
    case Tone::Warning:
        return QMessageBox::Warning;
    case Tone::Error:
        return QMessageBox::Critical;
    case Tone::Information:
        break;
    }
    return QMessageBox::Information;
}
} // namespace

void QtTakerBoxes::tell(QWidget* parent, Tone tone, const QString& text) {
    QMessageBox box(parent);
    box.setIcon(iconOf(tone));
    box.setWindowTitle(QStringLiteral("TALOXE"));
    // Plain text keeps a "<" in a pupil's name or a file name from being taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setAccessibleName(QStringLiteral("OK"));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

bool QtTakerBoxes::ask(QWidget* parent, const QString& text, Default byDefault) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("TALOXE"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
    yes->setAccessibleName(QStringLiteral("Oui"));
    no->setAccessibleName(QStringLiteral("Non"));
    box.setDefaultButton(byDefault == Default::Oui ? yes : no);
    // Escape and the window's close button count as Non even when Oui is the default, so only a
    // press on Oui returns true.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void PresetTakerBoxes::tell(QWidget*, Tone tone, const QString& text) {
    shown.push_back({false, tone, Default::Non, text});
}

bool PresetTakerBoxes::ask(QWidget*, const QString& text, Default byDefault) {
    shown.push_back({true, Tone::Information, byDefault, text});
    if (answers_.empty()) {
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

} // namespace talora::taker
