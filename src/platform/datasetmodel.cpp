#include "platform/datasetmodel.h"

#include "platform/numberformat.h"

#include <QThreadPool>

#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

DataSetModel::DataSetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

namespace {

// Below this many cells freeing costs less than handing the rows to another thread.
constexpr qsizetype kReleaseElsewhereCells = 50000;

// Drops a data set's reference on a pool thread when it is large, so that replacing a big search
// result does not pay for freeing the old one on the UI thread. When another copy still shares the
// rows, the pool thread merely drops a reference; the rows are immutable while shared.
void release(DataSet &&rows)
{
    if (qsizetype(rows.rowCount()) * rows.columnCount() < kReleaseElsewhereCells) {
        rows = DataSet();
        return;
    }
    QThreadPool::globalInstance()->start([held = std::move(rows)]() mutable { held = DataSet(); });
}

} // namespace

void DataSetModel::setDataSet(DataSet data)
{
    beginResetModel();
    DataSet previous = std::exchange(m_data, std::move(data));
    endResetModel();
    release(std::move(previous));
}

void DataSetModel::clear()
{
    setDataSet(DataSet());
}

bool DataSetModel::setValue(int row, int column, const QVariant &value)
{
    try {
        m_data.setValue(row, column, value);
    } catch (const std::invalid_argument &) {
        return false;
    }
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell);
    return true;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_data.rowCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_data.columnCount();
}

QString DataSetModel::displayText(FieldType type, const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (type) {
    case FieldType::Float:
        return formatAmount(value.toDouble());
    case FieldType::Integer:
    case FieldType::Int64:
        return QString::number(value.toLongLong());
    case FieldType::Boolean:
        return value.toBool() ? u"True"_s : u"False"_s;
    case FieldType::Text:
        return value.toString();
    case FieldType::DateTime:
        return formatDateTime(value.toDateTime());
    case FieldType::Bytes:
        return {};
    }
    return {};
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FieldType type = m_data.fields().at(index.column()).type;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(type, m_data.value(index.row(), index.column()));
    case Qt::EditRole:
        return m_data.value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const bool numeric
            = type == FieldType::Integer || type == FieldType::Int64 || type == FieldType::Float;
        return QVariant::fromValue(Qt::Alignment(
            numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_data.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_data.fields().at(section).name;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
