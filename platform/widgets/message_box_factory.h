#pragma once
// A Qt box for a message-box request: its icon, caption and text, and one OK
// button that Enter and Escape press. Both programs' boxes are made here.

#include "message_boxes.h"

#include <QMessageBox>
#include <QString>

#include <memory>

namespace talora {

// The box, not yet shown. A CR inside the text starts a new line, as it did
// on the old desktop. okText is the button's caption ("OK", "&OK").
std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& box, QWidget* parent,
                                            const QString& okText);

} // namespace talora
