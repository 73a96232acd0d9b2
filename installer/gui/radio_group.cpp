#include "radio_group.h"

#include <QEvent>
#include <QPainter>
#include <QRadioButton>

namespace talora {
namespace {

// An entry answers a click anywhere on its own rectangle, as the old
// controls did, not only on its circle and text.
class GroupRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    [[nodiscard]] bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

RadioGroup::RadioGroup(QWidget* parent) : QWidget(parent) {
    group_.setExclusive(true);
}

void RadioGroup::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption.trimmed());
    arrangeButtons();
    update();
}

void RadioGroup::setColumns(int columns) {
    columns_ = columns < 1 ? 1 : columns;
    arrangeButtons();
}

void RadioGroup::addItem(const QString& text) {
    auto* button = new GroupRadioButton(text, this); // owned by the group's widget
    // The tab key stops on the chosen entry only; the arrow keys move
    // between the entries.
    button->setFocusPolicy(itemIndex() < 0 ? Qt::StrongFocus : Qt::ClickFocus);
    group_.addButton(button, static_cast<int>(buttons_.size()));
    buttons_.push_back(button);
    arrangeButtons();
    button->show();
}

QStringList RadioGroup::items() const {
    QStringList list;
    for (const QRadioButton* button : buttons_) {
        list << button->text();
    }
    return list;
}

QRadioButton* RadioGroup::button(int index) const {
    return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

int RadioGroup::itemIndex() const {
    return group_.checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (QRadioButton* b = button(index)) {
        b->setChecked(true);
    }
}

// The entries share the space under the caption: equal columns, and in each
// column equal rows, the spare pixels split above and below.
void RadioGroup::arrangeButtons() {
    if (buttons_.empty()) {
        return;
    }
    const int textHeight = fontMetrics().height();
    const int perColumn = (count() + columns_ - 1) / columns_;
    const int buttonWidth = (width() - 10) / columns_;
    const int free = height() - textHeight - 5;
    const int buttonHeight = free / perColumn;
    const int topMargin = textHeight + 1 + (free % perColumn) / 2;
    for (int i = 0; i < count(); ++i) {
        const int left = (i / perColumn) * buttonWidth + 8;
        const int top = (i % perColumn) * buttonHeight + topMargin;
        buttons_[static_cast<std::size_t>(i)]->setGeometry(left, top, buttonWidth, buttonHeight);
    }
}

void RadioGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int textHeight = fontMetrics().height();
    const QRect frame(0, textHeight / 2, width() - 1, height() - textHeight / 2 - 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(frame);
    if (!caption_.isEmpty()) {
        const int textWidth = fontMetrics().horizontalAdvance(caption_);
        const QRect textRect(8, 0, textWidth, textHeight);
        p.fillRect(textRect, palette().color(QPalette::Window));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, caption_);
    }
}

void RadioGroup::resizeEvent(QResizeEvent*) {
    arrangeButtons();
}

void RadioGroup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        arrangeButtons();
    }
    QWidget::changeEvent(event);
}

} // namespace talora
