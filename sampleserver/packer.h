#pragma once

// Writes the wire's CBOR for a data set straight from query rows: each cell goes from SQLite's
// column into the reply's bytes, with no QVariant or DataSet in between.
// The bytes are those the codec writes for the same rows (definite lengths, doubles for floats).

#include "platform/dataset.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace packer {

class Buffer;

// Rows written cell by cell; finish() gives the CBOR value ["table" or "datapacket",
// {"columns": ..., "rows": ...}]. Each row takes exactly one cell per field, in order.
class Rows {
public:
    Rows(const QList<Field> &fields, DataSetKind kind);
    ~Rows();
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;
    void startRow();
    void null();
    void integer(qint64 value);
    void real(double value);
    void boolean(bool value);
    void text(QByteArrayView utf8);
    void bytes(QByteArrayView data);
    // The rows of `other` after these.
    void append(const Rows &other);
    // Once, at the end.
    QByteArray finish();

private:
    const QList<Field> &m_fields;
    DataSetKind m_kind;
    std::unique_ptr<Buffer> m_rows;
    quint64 m_count = 0;
};

} // namespace packer
