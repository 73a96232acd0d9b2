#pragma once
// The reviewer's message boxes as Qt boxes: the request's icon, caption and
// text, one "OK" button. A test presets what "the user" does instead of
// letting a box wait.

#include "message_boxes.h"

#include <QMessageBox>

#include <functional>
#include <memory>

namespace talora {

// The box for a request, not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& box, QWidget* parent);

class QtMessageBoxes final : public MessageBoxes {
public:
    // Shows the box modally over the active window.
    void show(const MessageBoxRequest& box) override;

    // Test seam: while set, every box is built and handed to the answer
    // instead of being shown and waited for.
    using Answer = std::function<void(QMessageBox&)>;
    static void setAnswer(Answer answer);
};

} // namespace talora
