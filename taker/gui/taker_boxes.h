#pragma once
// TALOXE's modal boxes: a message with one OK button, and a question answered
// Oui or Non. A test presets the answers instead of letting a box wait.

#include <QString>

#include <deque>
#include <vector>

class QWidget;

namespace talora::taker {

enum class Tone { Information, Warning, Error };

// The button that Enter presses: "Non" where a slip would lose or hand in
// something, "Oui" where "Non" is the loss.
enum class Default { Non, Oui };

class TakerBoxes {
public:
    virtual ~TakerBoxes() = default;
    virtual void tell(QWidget* parent, Tone tone, const QString& text) = 0;
    // True for Oui.
    virtual bool ask(QWidget* parent, const QString& text, Default byDefault) = 0;
};

class QtTakerBoxes final : public TakerBoxes {
public:
    void tell(QWidget* parent, Tone tone, const QString& text) override;
    bool ask(QWidget* parent, const QString& text, Default byDefault) override;
};

// Test seam: records every box; questions take the queued answers (Non when
// the queue is empty).
class PresetTakerBoxes final : public TakerBoxes {
public:
    struct Shown {
        bool question = false;
        Tone tone = Tone::Information;
        Default byDefault = Default::Non; // of a question
        QString text;
    };
    void tell(QWidget* parent, Tone tone, const QString& text) override;
    bool ask(QWidget* parent, const QString& text, Default byDefault) override;
    void answerNext(bool yes) { answers_.push_back(yes); }

    std::vector<Shown> shown;

private:
    std::deque<bool> answers_;
};

} // namespace talora::taker
