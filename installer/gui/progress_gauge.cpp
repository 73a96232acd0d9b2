#include "progress_gauge.h"

#include <QPainter>

namespace talora {

ProgressGauge::ProgressGauge(QWidget* parent) : QWidget(parent) {}

void ProgressGauge::setProgress(int value) {
    if (value < 0 || value > 100) {
        return;
    }
    progress_ = value;
    // The installation runs inside one button handler: the gauge must not
    // wait for the event loop to show its new value.
    repaint();
}

void ProgressGauge::setForeColor(const QColor& colour) {
    fore_ = colour;
    update();
}

QString ProgressGauge::text() const {
    return QString::number(progress_) + QLatin1Char('%');
}

void ProgressGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, Qt::white);
    const int filled = inner.width() * progress_ / 100;
    const QRect bar(inner.left(), inner.top(), filled, inner.height());
    p.fillRect(bar, fore_);
    p.setPen(Qt::black);
    p.drawRect(frame);
    // The figure in the bar's colour over the white part and in white over
    // the bar, so that it reads on both.
    p.setFont(font());
    p.save();
    p.setClipRect(inner.adjusted(filled, 0, 0, 0));
    p.setPen(fore_);
    p.drawText(inner, Qt::AlignCenter, text());
    p.restore();
    p.setClipRect(bar);
    p.setPen(qGray(fore_.rgb()) > 140 ? Qt::black : Qt::white);
    p.drawText(inner, Qt::AlignCenter, text());
}

} // namespace talora
