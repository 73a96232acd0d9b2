#pragma once
// The bar gauge of the old class library: a horizontal bar from 0 to 100 on
// a white background with a single border, its value printed in the bar as a
// percentage. A new value is painted before setProgress returns, so that a
// long run inside one handler still shows its progress.

#include <QColor>
#include <QWidget>

namespace talora {

class Gauge final : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);

    [[nodiscard]] int progress() const { return progress_; }
    // Takes a new value only when it differs and lies within 0 to 100.
    void setProgress(int value);
    void setForeColor(const QColor& colour);
    [[nodiscard]] QColor foreColor() const { return fore_; }
    // "42%"
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
    QColor fore_ = Qt::black;
};

} // namespace talora
