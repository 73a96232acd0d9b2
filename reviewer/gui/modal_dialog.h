#pragma once
// The reviewer's dialogs: each fills itself just before it appears, and each
// is shown modally through runModal, where a test presets what "the user"
// does instead of waiting.

#include <QDialog>

#include <functional>

namespace talora {

class ModalDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // exec(), or with a preset answer: show, let the answer act on the
    // dialog (press a button, double-click an entry), close it; the result
    // is then the button's result, Rejected when none was pressed.
    int runModal();

    using Answer = std::function<void(ModalDialog&)>;
    void setAnswer(Answer answer) { answer_ = std::move(answer); }

    void setVisible(bool visible) override;

protected:
    // Runs every time the dialog is about to appear, before it is visible.
    virtual void aboutToShow() {}

private:
    Answer answer_;
};

} // namespace talora
