#pragma once
// The screen reader's view of a window: every control it would present must
// carry a name. A window test lists what lacks one with unnamedControls(),
// after putting the window in the state to check (a sheet on view, a dialog
// filled). Qt Widgets only: include it from the windows' tests.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFrame>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStringList>
#include <QWidget>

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
        if (face->text(QAccessible::Name).trimmed().isEmpty()) {
            missing << widget->objectName() + QStringLiteral(" (") +
                           QLatin1String(widget->metaObject()->className()) + QLatin1Char(')');
        }
    }
    return missing;
}

} // namespace talora::testing
