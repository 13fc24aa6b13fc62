// Decoding a stock search result of 20,000 rows from its wire bytes into a DataSet, against the
// floor of parsing the same bytes with QCborValue::fromCbor alone. Target: within 1.5x.

#include "platform/rpccodec.h"

#include <QCborValue>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

DataSet stockTable(int rows)
{
    const QList<std::pair<QString, FieldType>> columns
        = { { u"DURUM"_s, FieldType::Integer }, { u"DEPO2"_s, FieldType::Text },
              { u"OEM1"_s, FieldType::Text }, { u"OEM2"_s, FieldType::Text },
              { u"OEM3"_s, FieldType::Text }, { u"BARKOD"_s, FieldType::Text },
              { u"ADI"_s, FieldType::Text }, { u"OEM4"_s, FieldType::Text },
              { u"STOK_STOKNO"_s, FieldType::Integer }, { u"FINISHKOD"_s, FieldType::Text },
              { u"URETICIKODU"_s, FieldType::Text }, { u"RESIM"_s, FieldType::Integer },
              { u"BARKOD_BARKODNO"_s, FieldType::Integer }, { u"DIGERADI"_s, FieldType::Text },
              { u"DPKOD"_s, FieldType::Text }, { u"OEMNO"_s, FieldType::Text },
              { u"BIRIM"_s, FieldType::Text }, { u"MARKA"_s, FieldType::Text },
              { u"MODEL"_s, FieldType::Text }, { u"ANAGRUP"_s, FieldType::Text },
              { u"OZELKOD"_s, FieldType::Text }, { u"KALAN"_s, FieldType::Float },
              { u"PKOD"_s, FieldType::Text }, { u"KDV"_s, FieldType::Integer },
              { u"ALINANSIPARIS"_s, FieldType::Float }, { u"VERILENSIPARIS"_s, FieldType::Float },
              { u"LISTEFIYAT1"_s, FieldType::Float }, { u"KAMPFIYAT"_s, FieldType::Float },
              { u"FIYAT"_s, FieldType::Float }, { u"NETFIYAT"_s, FieldType::Float },
              { u"KDVDAHIL"_s, FieldType::Float }, { u"Y"_s, FieldType::Integer },
              { u"K"_s, FieldType::Integer }, { u"INDIRIMYAZI"_s, FieldType::Text } };
    QList<Field> fields;
    for (const auto &[name, type] : columns)
        fields.append({ name, type, type == FieldType::Text ? 60 : 0 });
    DataSet set(fields, DataSetKind::DataPacket);
    set.reserveRows(rows);
    const QStringList brands = { u"BOSCH"_s, u"VALEO"_s, u"MANN-FİLTER"_s, u"SACHS"_s };
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        for (const Field &f : fields) {
            switch (f.type) {
            case FieldType::Integer:
                row.append((r * 7 + int(row.size())) % 6);
                break;
            case FieldType::Float:
                row.append(12.5 + r * 0.37);
                break;
            default:
                if (f.name == u"ADI"_s)
                    row.append(u"ÖN FREN BALATASI %1 ŞANZIMAN DİŞLİSİ"_s.arg(r));
                else if (f.name == u"MARKA"_s)
                    row.append(brands[r % brands.size()]);
                else if (r % 5 == 0)
                    row.append(QVariant());
                else
                    row.append(u"%1-%2"_s.arg(f.name).arg(r * 13));
            }
        }
        set.appendRow(row);
    }
    return set;
}

} // namespace

int main()
{
    constexpr int kRows = 20000;
    rpc::Reply reply;
    reply.id = 1;
    reply.result = RpcValue::dataPacket(stockTable(kRows));
    const QByteArray payload = rpc::encodeReply(reply);

    // Rounds alternate between the two so that both see the same load on a shared machine. Only
    // decoding is timed: each result is freed after its timer stopped.
    int rows = 0;
    double floor = 1e18, full = 1e18;
    QElapsedTimer t;
    for (int round = 0; round < 7; ++round) {
        t.start();
        QCborValue tree = QCborValue::fromCbor(payload);
        floor = std::min(floor, double(t.nsecsElapsed()) / 1e6);
        rows += tree.isMap() ? 1 : 0;
        tree = QCborValue();

        t.start();
        rpc::Reply decoded = rpc::decodeReply(payload);
        full = std::min(full, double(t.nsecsElapsed()) / 1e6);
        rows += decoded.result.toDataSet().rowCount();
        decoded = rpc::Reply();
    }
    std::printf("stock table: %d rows, %d columns, %.1f MiB on the wire\n", kRows,
        reply.result.toDataSet().columnCount(), double(payload.size()) / (1024.0 * 1024.0));
    std::printf("floor  QCborValue::fromCbor      %8.2f ms\n", floor);
    std::printf("full   decodeReply -> DataSet    %8.2f ms\n", full);
    std::printf("ratio  full / floor              %8.2fx (target <= 1.50x)%s\n", full / floor,
        rows > 0 ? "" : " ");
    return 0;
}
