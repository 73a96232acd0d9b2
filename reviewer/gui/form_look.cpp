/*
 * Builds the forms' fonts with substitute families to fall back on, and recolours a widget by
 * editing a copy of its own palette.
 */
#include "form_look.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace talora::look {

QFont font(const QString& family, int pixels, bool bold) {
    QFont f;
    if (family == QStringLiteral("System")) {
        f.setFamilies({QStringLiteral("System"), QStringLiteral("DejaVu Sans"),
                       QStringLiteral("Liberation Sans")});
        f.setStyleHint(QFont::SansSerif);
    } else {
        f.setFamilies({family, QStringLiteral("Liberation Serif")});
        f.setStyleHint(QFont::Serif);
    }
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A null background leaves the Window colour and the auto-fill flag alone, so a background set
// earlier stays.
void setColours(QWidget& widget, const QColor& text, const QColor* background) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    if (background) {
        palette.setColor(QPalette::Window, *background);
        // Without this a child widget does not paint its Window colour.
        widget.setAutoFillBackground(true);
    }
    widget.setPalette(palette);
}

} // namespace talora::look
