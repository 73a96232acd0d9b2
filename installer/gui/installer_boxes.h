#pragma once
// The installer's message boxes as Qt boxes: the request's icon, caption and
// text, one "&OK" button (or "&Oui" and "&Non" for a question), modal over
// the installer's window. A test presets what "the user" does instead of
// letting a box wait.

#include "message_boxes.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>

namespace talora {

// The box for a request, not yet shown.
std::unique_ptr<QMessageBox> makeInstallerBox(const MessageBoxRequest& box, QWidget* parent);

class QtInstallerBoxes final : public MessageBoxes {
public:
    // The window the boxes are modal over (none: over the whole program).
    void setOwner(QWidget* owner) { owner_ = owner; }

    void show(const MessageBoxRequest& box) override;
    // A question with the buttons "&Oui" and "&Non" (the default, and
    // Escape's): true when "Oui" is pressed.
    bool ask(const MessageBoxRequest& question);

    // Test seam: while set, every box is built and handed to the answer
    // instead of being shown and waited for.
    using Answer = std::function<void(QMessageBox&)>;
    void setAnswer(Answer answer) { answer_ = std::move(answer); }

private:
    QPointer<QWidget> owner_;
    Answer answer_;
};

} // namespace talora
