/*
 * Presents the pupils' results to a Qt view, read-only and one row per result. shownColumns() ties
 * a column's index to its PupilColumn, and both cells and headers look it up there, so they cannot
 * drift apart. The texts, sort keys and remarks come from the core's functions; the model adds
 * only roles, colour and alignment.
 */
#include "pupil_table_model.h"

#include <QColor>

namespace talora {

const std::vector<PupilColumn>& PupilTableModel::shownColumns() {
    // The order here is the order on screen, and columnCount() follows the list's size.
    static const std::vector<PupilColumn> columns{
        PupilColumn::File, PupilColumn::Pupil,     PupilColumn::HelpCalls, PupilColumn::Good,
        PupilColumn::Bad,  PupilColumn::Forgotten, PupilColumn::ScaleMark, PupilColumn::ReportMark};
    return columns;
}

PupilTableModel::PupilTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void PupilTableModel::setPupils(std::vector<PupilResult> pupils) {
    // The rows may change only between these two calls: the reset makes attached views drop the
    // indexes they hold into the old vector.
    beginResetModel();
    pupils_ = std::move(pupils);
    endResetModel();
}

int PupilTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(pupils_.size());
}

int PupilTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shownColumns().size());
}

QVariant PupilTableModel::data(const QModelIndex& index, int role) const {
    // Guards the two vector look-ups below; isValid() already rules out negative rows and columns.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const PupilResult& pupil = pupils_[static_cast<std::size_t>(index.row())];
    const PupilColumn column = shownColumns()[static_cast<std::size_t>(index.column())];
    const CellKind kind = pupilColumn(column).kind;
    const auto text = [&] { return QString::fromStdString(pupilCellText(pupil, column)); };
    switch (role) {
    case Qt::DisplayRole:
        return text();
    case SortRole:
        // Numbers sort by their key, since as text 10 would come before 9.
        if (isTextKind(kind)) {
            return text();
        }
        return pupilSortKey(pupil, column);
    case Qt::ToolTipRole:
        // To be checked by hand (answers missing, or more than one sheet for
        // the name): the whole row says so.
        if (const std::string remarks = pupilRemarks(pupil); !remarks.empty()) {
            // Remarks replace the cell's own text in every column. Without remarks only text cells
            // have a tip, which shows text that a narrow column cuts.
            return QString::fromStdString(remarks);
        }
        if (isTextKind(kind)) {
            return text();
        }
        return {};
    case Qt::BackgroundRole:
        // The same test as for the tool tip, so a coloured row is one that has its remarks to
        // show.
        if (!pupilRemarks(pupil).empty()) {
            return QColor(0xff, 0xe0, 0xb0);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (kind == CellKind::Text) {
            return {};
        }
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant PupilTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row numbers, other roles and sections out of range go to Qt's default, which also keeps the
    // look-up below within the list.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const std::string_view title =
        pupilColumn(shownColumns()[static_cast<std::size_t>(section)]).title;
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

} // namespace talora
