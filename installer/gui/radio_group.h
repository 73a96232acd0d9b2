#pragma once
// The radio group of the old class library: a captioned frame holding one
// radio button per entry, laid out in columns (filled column by column), one
// entry chosen at a time. The frame is a single flat line.

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

#include <vector>

class QRadioButton;

namespace talora {

class RadioGroup final : public QWidget {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    [[nodiscard]] QString caption() const { return caption_; }
    void setColumns(int columns);
    [[nodiscard]] int columns() const { return columns_; }

    // Appends an entry; the entries chosen so far stay chosen.
    void addItem(const QString& text);
    [[nodiscard]] QStringList items() const;
    [[nodiscard]] int count() const { return static_cast<int>(buttons_.size()); }
    [[nodiscard]] QRadioButton* button(int index) const;

    // The chosen entry, -1 when none.
    [[nodiscard]] int itemIndex() const;
    void setItemIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void arrangeButtons();

    QString caption_;
    int columns_ = 1;
    std::vector<QRadioButton*> buttons_;
    QButtonGroup group_;
};

} // namespace talora
