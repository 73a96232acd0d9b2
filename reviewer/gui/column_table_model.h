#pragma once
// One of the core's column tables as a model for the class dialog: the
// columns' and rows' titles with what they measure as tool tips, every
// cell's text, its sort key, its colour and its alignment by its kind.

#include "column_table.h"

#include <QAbstractTableModel>
#include <QColor>

namespace talora {

class ColumnTableModel final : public QAbstractTableModel {
public:
    // What a cell sorts by: its number for the numbers, else its text.
    static constexpr int SortRole = Qt::UserRole;
    // The colours of the cells that stand out.
    static QColor toneColour(CellTone tone);

    explicit ColumnTableModel(ColumnTable table, QObject* parent = nullptr);
    void setTable(ColumnTable table);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    ColumnTable table_;
};

} // namespace talora
