#pragma once
// The class dialog's pupils table as a model: one row per sheet, its
// columns from the core's pupils table. A row whose sheet must be checked by
// hand is coloured and says why in its tool tips.

#include "pupil_table.h"

#include <QAbstractTableModel>

#include <vector>

namespace talora {

class PupilTableModel final : public QAbstractTableModel {
public:
    // What a cell sorts by: its number for the counts and marks, else its text.
    static constexpr int SortRole = Qt::UserRole;
    // The columns the dialog shows, in order.
    static const std::vector<PupilColumn>& shownColumns();

    explicit PupilTableModel(QObject* parent = nullptr);
    void setPupils(std::vector<PupilResult> pupils);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    std::vector<PupilResult> pupils_;
};

} // namespace talora
