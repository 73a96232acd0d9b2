#pragma once
// The installer's bar gauge `Jauge`: a horizontal bar from 0 to 100 filled
// in its colour from the left on a white ground, its value written on it as
// a percentage. A new value is painted before setProgress returns.

#include <QColor>
#include <QWidget>

namespace talora {

class ProgressGauge final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressGauge(QWidget* parent = nullptr);

    [[nodiscard]] int progress() const { return progress_; }
    // Values outside 0 to 100 leave the gauge as it was.
    void setProgress(int value);
    void setForeColor(const QColor& colour);
    [[nodiscard]] QColor foreColor() const { return fore_; }
    // "42%"
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
    QColor fore_{Qt::red};
};

} // namespace talora
