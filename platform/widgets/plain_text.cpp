/*
 * Puts text on labels, tool tips and item cells so that Qt takes none of it for markup. Labels are
 * switched to plain text, while tips are escaped and wrapped by plainToolTip, which both
 * showPlainText and the cell delegate go through. Both measure the text against its room and add
 * the whole of it to the tip only when it is cut.
 */
#include "plain_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace talora {

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString plainToolTip(const QString& text) {
    // Returns before the wrapping, since the tags alone would make a tip that is not empty.
    if (text.isEmpty()) {
        return {};
    }
    // Rich text that says nothing but the escaped characters.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void showPlainText(QLabel& label, const QString& text, int room, Qt::TextElideMode mode,
                   const QString& hint) {
    label.setTextFormat(Qt::PlainText);
    // Measured in the label's font as it is now, so a later change of font or room needs another
    // call. With 140 pixels of text and a room of 100, the tip is hint, a line break and the text,
    // or the text alone without a hint.
    const QFontMetrics metrics(label.font());
    const bool cut = metrics.horizontalAdvance(text) > room;
    label.setText(cut ? metrics.elidedText(text, mode, room) : text);
    label.setProperty("fullText", text);
    label.setToolTip(plainToolTip(cut && !hint.isEmpty() ? hint + QLatin1Char('\n') + text
                                  : cut                  ? text
                                                         : hint));
    // A screen reader reads the whole text, whatever the label shows.
    label.setAccessibleName(text.isEmpty() ? hint : text);
    label.setAccessibleDescription(hint);
}

bool CutCellToolTips::isCut(const QStyleOptionViewItem& option, const QModelIndex& index,
                            const QWidget* widget) {
    QStyleOptionViewItem o = option;
    o.index = index;
    // What the delegate would paint: the text with its font, decoration and
    // margins, in the cell's rectangle.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        return false;
    }
    QFont font = option.font;
    // The model's font for the cell goes before the view's, or a bold cell would be measured too
    // narrow.
    if (const QVariant f = index.data(Qt::FontRole); f.isValid()) {
        font = qvariant_cast<QFont>(f);
    }
    o.font = font;
    o.fontMetrics = QFontMetrics(font);
    o.text = text;
    o.features |= QStyleOptionViewItem::HasDisplay;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget);
    // The margin counts on both sides: with a frame margin of 2, a rectangle 100 wide leaves 100 -
    // 2 * 3 = 94 pixels, so 94 fits and 95 is cut.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return o.fontMetrics.horizontalAdvance(text) > textRect.width() - 2 * margin;
}

bool CutCellToolTips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty() && isCut(option, index, view)) {
        tip = index.data(Qt::DisplayRole).toString();
    }
    if (tip.isEmpty()) {
        // Takes away a tip still showing from another cell.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(tip), view, option.rect);
    return true;
}

} // namespace talora
