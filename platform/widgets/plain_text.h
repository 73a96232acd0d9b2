#pragma once
// Text from a file shown as text, never obeyed: a pupil who types
// "<h1><font color=red>X</font></h1>" as a name sees those characters. Labels
// take Qt::PlainText; tool tips, which Qt would read as rich text when they
// look like it, go through plainToolTip. Text that a label or a cell cannot
// show whole is cut with "…" and keeps the whole of it in a tool tip.

#include <QLabel>
#include <QStyledItemDelegate>

namespace talora {

// A label that shows its text as plain text, whatever it holds: for every
// label whose text comes, or may come, from a file. name is its object name.
QLabel* plainLabel(QWidget* parent, const char* name, const QString& text = {});

// A tool tip that shows text exactly as it stands (blanks and line breaks
// kept); an empty text gives no tool tip.
QString plainToolTip(const QString& text);

// Shows text as plain text in the label, cut at room pixels where it does
// not fit (mode: Qt::ElideRight for a name or a date, whose start matters;
// Qt::ElideMiddle for a file name, whose end tells its kind). The tool tip
// is hint when the whole text shows, otherwise hint and the whole text.
void showPlainText(QLabel& label, const QString& text, int room, Qt::TextElideMode mode,
                   const QString& hint = {});

// Item views' cells: the whole text of a cell that its column cuts, as a
// tool tip, worked out when the pointer rests on it (the teacher may widen a
// column meanwhile). Install with view->setItemDelegate(new
// CutCellToolTips(view)); a cell's own tool tip, if any, goes first.
class CutCellToolTips final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Whether the cell's text does not fit its rectangle.
    static bool isCut(const QStyleOptionViewItem& option, const QModelIndex& index,
                      const QWidget* widget);
};

} // namespace talora
