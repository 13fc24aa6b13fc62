#pragma once

#include "platform/dataset.h"

#include <QAbstractTableModel>

// A read-only table model over a DataSet, for the grids.
//
// The model holds the data set it shows (sharing its rows with the caller's copy, never copying
// them). Display text: floats in the Turkish "#,###,##0.00" form, date-times without the time at
// midnight, null as empty; Qt::EditRole gives the stored value. Changes go through setDataSet (a
// reset) or setValue (one cell), and only on the thread the model lives in.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetModel(QObject *parent = nullptr);

    const DataSet &dataSet() const { return m_data; }
    void setDataSet(DataSet data);
    void clear();

    // Changes one stored cell (the basket's tick, for one) and tells the views. False, with nothing
    // changed, for a bad cell or a value the column cannot hold.
    bool setValue(int row, int column, const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The display text of one stored value of a column of `type`.
    static QString displayText(FieldType type, const QVariant &value);

private:
    DataSet m_data;
};
