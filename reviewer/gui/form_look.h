#pragma once
// Fonts and colours of the forms, as near as this desktop's fonts allow.
// "Times New Roman" comes from a metric-compatible font; the old "System"
// font was a bold sans serif.

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace talora::look {

QFont font(const QString& family, int pixels, bool bold);
inline QFont systemFont() {
    return font(QStringLiteral("System"), 13, true);
}
inline QFont timesBold(int pixels) {
    return font(QStringLiteral("Times New Roman"), pixels, true);
}
inline QFont times(int pixels) {
    return font(QStringLiteral("Times New Roman"), pixels, false);
}

// The old palette's named colours.
inline const QColor Blue{0, 0, 255};
inline const QColor Navy{0, 0, 128};
inline const QColor Lime{0, 255, 0};
inline const QColor Red{255, 0, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor White{255, 255, 255};
inline const QColor Black{0, 0, 0};

// Text colour and, when given, an opaque background.
void setColours(QWidget& widget, const QColor& text, const QColor* background = nullptr);

} // namespace talora::look
