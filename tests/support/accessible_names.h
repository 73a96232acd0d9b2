#pragma once
// The screen reader's view of a window: every control it would present must
// carry a name. A window test lists what lacks one with unnamedControls(),
// after putting the window in the state to check (a sheet on view, a dialog
// filled). Qt Widgets only: include it from the windows' tests.

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace talora::testing {

// Roles that only hold or frame other widgets; a reader names their contents.
inline bool isContainerRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::Border:
    case QAccessible::Grouping:
    case QAccessible::Separator:
    case QAccessible::Splitter:
    case QAccessible::LayeredPane:
    case QAccessible::ToolBar:
    case QAccessible::StatusBar:
    case QAccessible::MenuBar:
    case QAccessible::PropertyPage:
    case QAccessible::NoRole:
        return true;
    default:
        return false;
    }
}

// A scroll area's own bars and corner are read as part of it.
inline bool isPartOfAScrollArea(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
            if (qobject_cast<const QScrollBar*>(widget) != nullptr ||
                widget->parentWidget() == area || widget == area->viewport()) {
                return true;
            }
        }
    }
    return false;
}

// "objectName (class)" of every shown control of the window, itself
// included, whose accessible name is empty.
inline QStringList unnamedControls(QWidget& window) {
    QStringList missing;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&window) && widget != &window) {
            continue;
        }
        if (isPartOfAScrollArea(widget)) {
            continue;
        }
        if (qobject_cast<QSizeGrip*>(widget) != nullptr) {
            continue; // the window's corner, read as part of the window
        }
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (face == nullptr) {
            continue;
        }
        // A widget of our own that paints something (a gauge, a chart) has
        // the generic role of a holder; it holds nothing and must be named.
        const bool paintsItself = widget->findChildren<QWidget*>().isEmpty() &&
                                  widget->metaObject() != &QWidget::staticMetaObject &&
                                  widget->metaObject() != &QFrame::staticMetaObject;
        if (isContainerRole(face->role()) && !paintsItself) {
            continue;
        }
        // A label that shows nothing says nothing.
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label != nullptr && label->text().isEmpty() && label->pixmap().isNull()) {
            continue;
        }
        if (face->text(QAccessible::Name).trimmed().isEmpty()) {
            missing << widget->objectName() + QStringLiteral(" (") +
                           QLatin1String(widget->metaObject()->className()) + QLatin1Char(')');
        }
    }
    return missing;
}

// What a screen reader would fail to say, walking the window's tree of
// accessible interfaces as an assistive tool does (from the window down,
// through Qt's interfaces, not the widgets): every element that is shown and
// either takes the focus or shows a text must say that text in its name,
// value or description; a progress bar says its value; the window itself is
// a frame, a dialog or a message box. "role name: why" for each, empty when all is said.
inline QStringList silentElements(QWidget& window) {
    QStringList silent;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    if (root == nullptr) {
        return {QStringLiteral("the window has no accessible interface")};
    }
    if (root->role() != QAccessible::Window && root->role() != QAccessible::Dialog &&
        root->role() != QAccessible::AlertMessage) {
        silent << QStringLiteral("%1: not a frame (role %2)")
                      .arg(window.objectName())
                      .arg(static_cast<int>(root->role()));
    }
    const auto describe = [](QAccessibleInterface* face) {
        const QObject* object = face->object();
        return (object ? object->objectName() + QLatin1Char(' ') : QString()) +
               QStringLiteral("(role %1)").arg(static_cast<int>(face->role()));
    };
    const auto said = [](QAccessibleInterface* face) {
        return face->text(QAccessible::Name) + QLatin1Char('\n') + face->text(QAccessible::Value) +
               QLatin1Char('\n') + face->text(QAccessible::Description);
    };
    std::vector<QAccessibleInterface*> todo{root};
    while (!todo.empty()) {
        QAccessibleInterface* face = todo.back();
        todo.pop_back();
        if (face == nullptr || !face->isValid() || face->state().invisible) {
            continue;
        }
        for (int i = 0; i < face->childCount(); ++i) {
            todo.push_back(face->child(i));
        }
        if (face == root) {
            continue;
        }
        const QAccessible::Role role = face->role();
        // What the element shows: a label's text, a cell's text.
        QString shown;
        if (const auto* label = qobject_cast<const QLabel*>(face->object())) {
            if (!label->pixmap().isNull()) {
                continue; // a picture: named like any control
            }
            shown = label->text();
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
                shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
            }
        } else if (QAccessibleTableCellInterface* cell = face->tableCellInterface()) {
            // A cell says its text in words: a mark alone ("®", "«") is no word.
            const auto* view = cell->table()
                                   ? qobject_cast<const QAbstractItemView*>(cell->table()->object())
                                   : nullptr;
            if (view == nullptr || view->model() == nullptr) {
                continue;
            }
            const QModelIndex index = view->model()->index(cell->rowIndex(), cell->columnIndex());
            const QString display = index.data(Qt::DisplayRole).toString().trimmed();
            const QString name = face->text(QAccessible::Name);
            if (!display.isEmpty() && std::none_of(name.begin(), name.end(),
                                                   [](QChar c) { return c.isLetterOrNumber(); })) {
                silent << describe(face) + QStringLiteral(": a cell that shows « ") + display +
                              QStringLiteral(" » says « ") + name + QStringLiteral(" »");
            }
            continue;
        }
        // Blanks of any kind count as one.
        const auto plain = [](QString text) {
            return text.replace(QChar(0xA0), QLatin1Char(' ')).simplified();
        };
        shown = plain(shown);
        const QString all = plain(said(face));
        if (!shown.isEmpty()) {
            // An elided text is said whole: its visible part is enough.
            const QString part = shown.section(QChar(0x2026), 0, 0).trimmed();
            if (!all.contains(part.isEmpty() ? shown : part)) {
                silent << describe(face) + QStringLiteral(": shows « ") + shown +
                              QStringLiteral(" » but says « ") + face->text(QAccessible::Name) +
                              QStringLiteral(" »");
            }
            continue;
        }
        if (role == QAccessible::ProgressBar && face->text(QAccessible::Value).isEmpty()) {
            silent << describe(face) + QStringLiteral(": a progress bar without its value");
            continue;
        }
        if (face->state().focusable && !isContainerRole(role) && role != QAccessible::Cell &&
            all.trimmed().isEmpty()) {
            silent << describe(face) + QStringLiteral(": takes the focus and says nothing");
        }
    }
    return silent;
}

} // namespace talora::testing
