/*
 * Builds each requested box over the active window, then hands it to a preset answer or, without
 * one, blocks until the user closes it.
 */
#include "qt_message_boxes.h"

#include "message_box_factory.h"
#include <QApplication>

namespace talora {
namespace {

// One answer shared by all QtMessageBoxes objects; storing an empty one brings back the waiting
// boxes.
QtMessageBoxes::Answer& presetAnswer() {
    static QtMessageBoxes::Answer answer;
    return answer;
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& box, QWidget* parent) {
    return makeMessageBox(box, parent, QStringLiteral("OK"));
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
