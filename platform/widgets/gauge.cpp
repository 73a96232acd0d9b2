#include "gauge.h"

#include <QAccessible>
#include <QPainter>

namespace talora {

// The gauge shows no text a screen reader could read: its figure is its name.
Gauge::Gauge(QWidget* parent) : QWidget(parent) {
    setAccessibleName(text());
}

void Gauge::setProgress(int value) {
    if (value == progress_ || value < 0 || value > 100) {
        return;
    }
    progress_ = value;
    setAccessibleName(text());
    QAccessibleValueChangeEvent changed(this, progress_);
    QAccessible::updateAccessibility(&changed);
    repaint();
}

void Gauge::setForeColor(const QColor& colour) {
    fore_ = colour;
    update();
}

QString Gauge::text() const {
    return QString::number(progress_) + QLatin1Char('%');
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, Qt::white);
    const int filled = inner.width() * progress_ / 100;
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    p.fillRect(bar, fore_);
    p.setPen(Qt::black);
    p.drawRect(frame);
    // The figure in the bar's colour over the white part and in a contrasting
    // colour over the bar, so that it reads on both.
    p.setFont(font());
    p.save();
    p.setClipRect(inner.adjusted(filled, 0, 0, 0));
    p.setPen(fore_);
    p.drawText(inner, Qt::AlignCenter, text());
    p.restore();
    p.setClipRect(bar);
    // White on a dark bar, black on a light one (lime).
    p.setPen(qGray(fore_.rgb()) > 120 ? Qt::black : Qt::white);
    p.drawText(inner, Qt::AlignCenter, text());
}

} // namespace talora
