/*
 * Serves a ColumnTable to Qt's views: the model holds the table by value and answers each request
 * from it, with nothing cached beside it. Bounds are checked before a row, cell or title is
 * indexed, and what the table cannot answer comes back as an empty variant or goes to the base
 * class. setTable swaps the content inside a model reset, so attached views read everything again.
 */
#include "column_table_model.h"

#include "plain_text.h"

namespace talora {
namespace {

QString qText(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A figure that has no value shows "—": a screen reader says so in words.
constexpr char16_t NoValue[] = u"—";

} // namespace

QColor ColumnTableModel::toneColour(CellTone tone) {
    switch (tone) {
    case CellTone::Weak:
        return {0xff, 0xe0, 0xb0};
    case CellTone::WrongKey:
        // The value 210 times 1.7 passes 255, so Qt takes the excess off the saturation: the red
        // turns pink.
        return QColor(210, 40, 40).lighter(170); // the bars' trap colour, lighter
    case CellTone::Plain:
        break;
    }
    return {};
}

ColumnTableModel::ColumnTableModel(ColumnTable table, QObject* parent)
    : QAbstractTableModel(parent), table_(std::move(table)) {}

void ColumnTableModel::setTable(ColumnTable table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int ColumnTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ColumnTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant ColumnTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const auto& cells = table_.rows[static_cast<std::size_t>(index.row())].cells;
    // A row may hold fewer cells than there are columns: with two cells in a three-column table,
    // column 2 stays blank.
    if (static_cast<std::size_t>(index.column()) >= cells.size()) {
        return {};
    }
    const TableCell& cell = cells[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return qText(cell.text);
    case SortRole:
        if (isTextKind(cell.kind)) {
            return qText(cell.text);
        }
        // A number goes out as a number: as text, 10 would sort before 9.
        return cell.sortKey;
    case Qt::ToolTipRole:
        if (!cell.note.empty()) {
            return plainToolTip(qText(cell.note));
        }
        if (isTextKind(cell.kind)) {
            return qText(cell.text);
        }
        return {};
    case Qt::AccessibleTextRole:
        if (qText(cell.text) == QStringView(NoValue)) {
            return QStringLiteral("aucune valeur");
        }
        return {};
    case Qt::BackgroundRole:
        if (cell.tone != CellTone::Plain) {
            return toneColour(cell.tone);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (cell.kind == CellKind::Text) {
            return {};
        }
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ColumnTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // True for the vertical header, whose sections are rows; the same section number otherwise
    // picks a column.
    const bool across = orientation == Qt::Vertical;
    if (section < 0 || section >= (across ? rowCount() : columnCount()) ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const auto at = static_cast<std::size_t>(section);
    const std::string& title = across ? table_.rows[at].title : table_.columns[at].title;
    const std::string& explanation =
        across ? table_.rows[at].explanation : table_.columns[at].explanation;
    // An untitled row keeps Qt's own row number, counted from 1. Its explanation is not shown
    // either, since this test comes before the tool tip's.
    if (across && title.empty()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::ToolTipRole) {
        return explanation.empty() ? QVariant() : QVariant(plainToolTip(qText(explanation)));
    }
    return qText(title);
}

} // namespace talora
