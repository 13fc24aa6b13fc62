/*
 * Tests DataSet, a table of typed columns and rows, together with coerceToField, formatAmount and
 * DataSetModel, which shows a DataSet as an item model. Many tests start from stockRows and then
 * check lookups, type conversions, edits, null tracking and sharing between copies. A refused call
 * is expected to throw std::invalid_argument and leave the table equal to a copy taken before it.
 * Model tests run under QAbstractItemModelTester, so every reset and change signal is checked for
 * consistency. The default locale is fixed once before all tests so the expected display strings
 * do not depend on the host.
 */
#include "platform/datasetmodel.h"
#include "platform/numberformat.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two rows over seven columns of different field types: row 0 fills every cell, including 2^40 in
// the Int64 column, which would not fit an int, while row 1 leaves the float and bytes cells null.
DataSet stockRows()
{
    // Only ADI gets a third member (60); columnsAndValues checks kind() against the DataPacket
    // given here.
    DataSet ds({ { u"STOK_STOKNO"_s, FieldType::Integer }, { u"ADI"_s, FieldType::Text, 60 },
                   { u"Liste Fiyatı"_s, FieldType::Float }, { u"KAMPANYA"_s, FieldType::Boolean },
                   { u"TARIH"_s, FieldType::DateTime }, { u"RESIM"_s, FieldType::Bytes },
                   { u"BOY"_s, FieldType::Int64 } },
        DataSetKind::DataPacket);
    ds.appendRow(
        { 1, u"FREN BALATASI ÖN"_s, 1234.5, true, QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
            QByteArray("\xff\xd8", 2), qlonglong(1) << 40 });
    // The Int64 cell gets a plain int 0 here; appendRow converts it, which appendRows refuses to
    // do.
    ds.appendRow({ 2, u"YAĞ FİLTRESİ"_s, QVariant(), false,
        QDateTime(QDate(2026, 12, 2), QTime(14, 5, 9)), QVariant(), 0 });
    return ds;
}

} // namespace

// QtTest runs each private slot as one test; a slot ending in _data fills the data rows for the
// slot of the same name.
class TestDataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void columnsAndValues();
    void coercion_data();
    void coercion();
    void badRowsChangeNothing();
    void appendRowsTakesOnlyStoredTypes();
    void copiesShareRows();
    void editsKeepNullsAndWidestAmounts();
    void longestCell_data();
    void longestCell();
    void amountFormat_data();
    void amountFormat();
    void modelDisplay();
    void modelChangesUnderTester();
    void replacingLargeRowsKeepsSharedCopies();
};

// Runs once before every other slot, so modelDisplay and amountFormat expect comma decimals even
// though the default locale is US English.
void TestDataSet::initTestCase()
{
    // A locale with other separators must not leak into the display.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestDataSet::columnsAndValues()
{
    const DataSet ds = stockRows();
    QCOMPARE(ds.kind(), DataSetKind::DataPacket);
    QCOMPARE(ds.columnCount(), 7);
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(ds.columnIndex(u"Liste Fiyatı"), 2);
    QCOMPARE(ds.columnIndex(u"adi"), 1); // ASCII case folded
    QCOMPARE(ds.columnIndex(u"LISTE FIYATI"), -1); // but ı is not I
    QCOMPARE(ds.columnIndex(u"YOK"), -1);
    QCOMPARE(ds.value(0, u"ADI").toString(), u"FREN BALATASI ÖN"_s);
    QCOMPARE(ds.value(0, u"BOY").toLongLong(), qlonglong(1) << 40);
    // Row 1 passed QVariant() for the float (column 2) and bytes (column 5) cells, so both read as
    // null.
    QVERIFY(ds.isNull(1, 2));
    QVERIFY(ds.isNull(1, 5));
    // What does not exist reads as null, never as a crash.
    QVERIFY(!ds.value(0, u"YOK").isValid());
    // Rows past the end and below zero, a column past the end and a default-constructed DataSet
    // all give an invalid QVariant.
    QVERIFY(!ds.value(5, 0).isValid());
    QVERIFY(!ds.value(-1, 0).isValid());
    QVERIFY(!ds.value(0, 99).isValid());
    QVERIFY(!DataSet().value(0, 0).isValid());
    QCOMPARE(DataSet().rowCount(), 0);
}

void TestDataSet::coercion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out"); // invalid: must throw
    const auto row = [](const char *name, FieldType t, QVariant in, QVariant out) {
        QTest::newRow(name) << int(t) << in << out;
    };
    // Each row gives a FieldType as int, an input and the expected result with its exact type.
    row("int from longlong", FieldType::Integer, qlonglong(5), 5);
    row("int from whole double", FieldType::Integer, 7.0, 7);
    // 7.5 would lose its fraction and 2^31 = 2147483648 is one past the largest 32-bit int, so
    // both throw rather than truncate or wrap.
    row("int from fraction", FieldType::Integer, 7.5, QVariant());
    row("int overflow", FieldType::Integer, qlonglong(1) << 31, QVariant());
    // Text is never parsed into a number, here or for "3,5" into a float below.
    row("int from text", FieldType::Integer, u"5"_s, QVariant());
    row("int64 from int", FieldType::Int64, 5, qlonglong(5));
    // 1e19 is above the qlonglong maximum of about 9.22e18, so it cannot be stored as Int64.
    row("int64 from huge double", FieldType::Int64, 1e19, QVariant());
    row("float from int", FieldType::Float, 3, 3.0);
    row("float from text", FieldType::Float, u"3,5"_s, QVariant());
    row("bool from int", FieldType::Boolean, 1, QVariant());
    row("text from bytes", FieldType::Text, QByteArray("x"), QVariant());
    // A plain date is widened to a date-time at midnight.
    row("date into date-time", FieldType::DateTime, QDate(2026, 1, 2),
        QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    row("bytes from text", FieldType::Bytes, u"x"_s, QVariant());
}

void TestDataSet::coercion()
{
    QFETCH(int, type);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);
    if (!out.isValid()) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, coerceToField(FieldType(type), in));
        return;
    }
    const QVariant got = coerceToField(FieldType(type), in);
    // The type is compared first because QVariant equality alone would accept, say, int 5 where
    // qlonglong 5 is expected.
    QCOMPARE(got.typeId(), out.typeId());
    QCOMPARE(got, out);
}

void TestDataSet::badRowsChangeNothing()
{
    DataSet ds = stockRows();
    // Taken before the failing calls, so the last QCOMPARE proves none of them left a partial
    // change.
    const DataSet before = ds;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.appendRow({ 1, u"x"_s }));
    // Seven cells, but the text column ADI gets the int 2.
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument, ds.appendRow({ 1, 2, 3.0, true, QVariant(), QVariant(), 0 }));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.setValue(0, 0, u"a"_s));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.setValue(9, 0, 1));
    // Row 2 equals rowCount, one past the last row.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.removeRow(2));
    QCOMPARE(ds, before);
}

void TestDataSet::appendRowsTakesOnlyStoredTypes()
{
    DataSet ds = stockRows();
    const DataSet before = ds;
    // appendRows takes one flat list of cells, row after row, in column order.
    const QList<QVariant> row
        = { 3, u"KAYIŞ"_s, 9.5, false, QVariant(), QByteArray(), qlonglong(7) };
    // An int where the column stores qlonglong would be converted by appendRow; here it is refused.
    QList<QVariant> wrongType = row;
    wrongType[6] = 7;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.appendRows(std::move(wrongType)));
    // Five cells is not a whole number of seven-cell rows.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.appendRows(row.mid(0, 5)));
    QCOMPARE(ds, before);

    // Fourteen cells make two rows, so rowCount goes from 2 to 4 and row 3 is the second copy.
    ds.appendRows(row + row);
    QCOMPARE(ds.rowCount(), 4);
    QCOMPARE(ds.value(3, u"ADI"), QVariant(u"KAYIŞ"_s));
    // The DateTime cell was given QVariant(), so it is stored as null.
    QVERIFY(ds.isNull(2, 4));

    // A DataSet built from fields alone has no rows; appending into it must work too.
    DataSet empty(before.fields());
    empty.appendRows(QList<QVariant>(row));
    QCOMPARE(empty.rowCount(), 1);
}

void TestDataSet::copiesShareRows()
{
    DataSet a = stockRows();
    DataSet b = a;
    QVERIFY(a.sharesRowsWith(b));
    // Writing into b makes it stop sharing rows with a, and a keeps its old text.
    b.setValue(0, 1, u"DEĞİŞTİ"_s);
    QVERIFY(!a.sharesRowsWith(b));
    QCOMPARE(a.value(0, 1).toString(), u"FREN BALATASI ÖN"_s);
    // Removing row 0 moves the old row 1 up, so column 0 now reads 2.
    b.removeRow(0);
    QCOMPARE(b.rowCount(), 1);
    QCOMPARE(b.value(0, 0).toInt(), 2);

    DataSetModel model;
    model.setDataSet(a);
    QVERIFY(model.dataSet().sharesRowsWith(a)); // installing copies no rows
}

// A column that has had no null yet keeps no null flags, and a float column keeps its largest
// magnitude as cells arrive: both must follow every later edit.
void TestDataSet::editsKeepNullsAndWidestAmounts()
{
    DataSet ds({ { u"ADI"_s, FieldType::Text }, { u"FIYAT"_s, FieldType::Float } });
    ds.appendRow({ u"A"_s, 12.5 });
    ds.appendRow({ u"B"_s, -300.25 });
    ds.appendRow({ u"C"_s, 7.0 });
    // largestMagnitude takes absolute values: |-300.25| beats 12.5 and 7.0; anyNegative sees the
    // sign.
    QCOMPARE(ds.largestMagnitude(1), 300.25);
    QVERIFY(ds.anyNegative(1));
    // A text column and a column past the end both read 0.
    QCOMPARE(ds.largestMagnitude(0), 0.0);
    QCOMPARE(ds.largestMagnitude(9), 0.0);

    ds.setValue(1, 1, QVariant()); // the first null of a column that had none
    ds.setValue(2, 0, QVariant());
    QVERIFY(ds.isNull(1, 1));
    QVERIFY(ds.isNull(2, 0));
    QVERIFY(!ds.isNull(0, 1));
    QCOMPARE(ds.value(2, 1).toDouble(), 7.0);
    // With -300.25 gone to null, the largest is 12.5 and no negative cell remains.
    QCOMPARE(ds.largestMagnitude(1), 12.5);
    QVERIFY(!ds.anyNegative(1));

    ds.appendRow({ u"D"_s, 1e6 });
    QCOMPARE(ds.largestMagnitude(1), 1e6);
    ds.setValue(1, 1, -2.0);
    QVERIFY(!ds.isNull(1, 1));
    QVERIFY(ds.anyNegative(1));
    ds.setValue(1, 1, 2.0); // the only negative cell changes sign, and back
    QVERIFY(!ds.anyNegative(1));
    ds.setValue(1, 1, -2.0);
    QVERIFY(ds.anyNegative(1));
    ds.setValue(0, 0, u"UZUN BİR AD"_s); // longer, then shorter: the texts after it follow
    ds.setValue(0, 0, u"A"_s);
    QCOMPARE(ds.value(1, 0).toString(), u"B"_s);
    QCOMPARE(ds.value(3, 0).toString(), u"D"_s);
    // This drops 1e6 and 12.5, leaving B with -2.0 and C with 7.0, so the largest is 7.0.
    ds.removeRow(3);
    ds.removeRow(0);
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(ds.largestMagnitude(1), 7.0);
    QCOMPARE(ds.value(0, 0).toString(), u"B"_s);
    // C's text was set to null before the removals and the flag moved up with its row.
    QVERIFY(ds.isNull(1, 0));
    QCOMPARE(ds.value(1, 1).toDouble(), 7.0);

    // A copy keeps its own cells when the original changes.
    const DataSet copy = ds;
    // Longer than before, written after the copy, so only ds may change.
    ds.setValue(0, 0, u"ÇOK DAHA UZUN BİR AD"_s);
    QCOMPARE(copy.value(0, 0).toString(), u"B"_s);
    QCOMPARE(ds.value(0, 0).toString(), u"ÇOK DAHA UZUN BİR AD"_s);
    QVERIFY(!(copy == ds));
}

void TestDataSet::longestCell_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariantList>("cells");
    QTest::addColumn<int>("longest"); // the row, -1 for none

    const QVariant null;
    // Thirteen digits against twelve: row 0.
    QTest::newRow("plain texts") << FieldType::Text
                                 << QVariantList { u"8690000000135"_s, u"869000000013"_s } << 0;
    // More bytes, fewer letters: Turkish letters take two bytes each.
    QTest::newRow("fewer letters in more bytes")
        << FieldType::Text << QVariantList { u"ÇİĞŞÖÜ"_s, u"ABCDEFG"_s, u"ĞĞ"_s } << 1;
    // Four letters against three, so row 1 wins by either count.
    QTest::newRow("more letters in more bytes")
        << FieldType::Text << QVariantList { u"ABC"_s, u"ÇİĞŞ"_s } << 1;
    // Beyond the first plane a character is two units of the string that shows it.
    QTest::newRow("a pair of units")
        << FieldType::Text << QVariantList { u"ABC"_s, u"\U0001F600\U0001F600"_s } << 1;
    // Nulls are skipped; the empty string is not null but has length 0, so "A" in row 2 wins.
    QTest::newRow("texts, nulls first")
        << FieldType::Text << QVariantList { null, u""_s, u"A"_s } << 2;
    QTest::newRow("no text") << FieldType::Text << QVariantList { null, null } << -1;
    // Counting the sign, "-450" has four characters against two for 7 and 99.
    QTest::newRow("sign and digits") << FieldType::Integer << QVariantList { 7, -450, 99 } << 1;
    // "1000" has four characters, "-4" two, and the null is skipped.
    QTest::newRow("more digits") << FieldType::Integer << QVariantList { -4, 1000, null } << 1;
    // The minimum, -9223372036854775808, has twenty characters against thirteen for 2^40.
    QTest::newRow("large whole numbers")
        << FieldType::Int64
        << QVariantList { qlonglong(1) << 40, std::numeric_limits<qlonglong>::min(), qlonglong(7) }
        << 1;
    // The expected row is the first non-null cell, row 1; the display check below is skipped for
    // DateTime.
    QTest::newRow("dates: the first one")
        << FieldType::DateTime
        << QVariantList { null, QDateTime(QDate(2026, 12, 1), QTime(9, 0)),
               QDateTime(QDate(2026, 12, 2), QTime(0, 0)) }
        << 1;
    // Float columns always answer -1 here.
    QTest::newRow("amounts: told by their magnitude instead")
        << FieldType::Float << QVariantList { 1.5, 1234.5 } << -1;
}

// The row whose cell reads longest, told from the stored cells.
void TestDataSet::longestCell()
{
    QFETCH(FieldType, type);
    QFETCH(QVariantList, cells);
    QFETCH(int, longest);
    // One column named A, one row per cell.
    DataSet ds({ { u"A"_s, type } });
    for (const QVariant &cell : std::as_const(cells))
        ds.appendRow({ cell });
    QCOMPARE(ds.longestCell(0), longest);
    // Column 1 does not exist in a one-column table.
    QCOMPARE(ds.longestCell(1), -1);
    // What a grid shows of the row is as long as any other row's text.
    if (longest >= 0 && type != FieldType::DateTime) {
        // The chosen row's display text must be at least as long as every other row's.
        for (int row = 0; row < ds.rowCount(); ++row)
            QVERIFY(DataSetModel::displayText(type, ds.value(row, 0)).size()
                <= DataSetModel::displayText(type, ds.value(longest, 0)).size());
    }
}

void TestDataSet::amountFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Dots group thousands and a comma marks two decimals, whatever the default locale.
    QTest::newRow("thousands") << 1234.5 << u"1.234,50"_s;
    // .891 rounds to .89.
    QTest::newRow("millions") << 1234567.891 << u"1.234.567,89"_s;
    QTest::newRow("zero") << 0.0 << u"0,00"_s;
    QTest::newRow("below one") << 0.5 << u"0,50"_s;
    QTest::newRow("negative") << -1234.5 << u"-1.234,50"_s;
    // -0.001 rounds to zero and shows with no minus sign.
    QTest::newRow("negative zero") << -0.001 << u"0,00"_s;
    // Not-a-number and infinity give an empty string.
    QTest::newRow("nan") << std::nan("") << QString();
    QTest::newRow("inf") << HUGE_VAL << QString();
}

void TestDataSet::amountFormat()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatAmount(value), text);
}

void TestDataSet::modelDisplay()
{
    DataSetModel model;
    // Reports any model inconsistency as a QtTest failure in this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataSet(stockRows());
    const auto display = [&](int r, int c) { return model.index(r, c).data().toString(); };
    QCOMPARE(display(0, 0), u"1"_s);
    QCOMPARE(display(0, 2), u"1.234,50"_s);
    QCOMPARE(display(1, 2), QString()); // null float
    // A true bool shows as "True".
    QCOMPARE(display(0, 3), u"True"_s);
    // A midnight date-time shows only the date; row 1 also shows its time.
    QCOMPARE(display(0, 4), u"01.12.2026"_s);
    QCOMPARE(display(1, 4), u"02.12.2026 14:05:09"_s);
    // The bytes cell holds two bytes but shows nothing.
    QCOMPARE(display(0, 5), QString());
    // EditRole gives the raw double, not the formatted text.
    QCOMPARE(model.index(0, 2).data(Qt::EditRole).toDouble(), 1234.5);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"Liste Fiyatı"_s);
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::AlignRight | Qt::AlignVCenter);
    // Cells are not editable through flags, even though setValue changes them.
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
}

void TestDataSet::modelChangesUnderTester()
{
    DataSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setDataSet(stockRows());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 7);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // An accepted change returns true and emits exactly one dataChanged.
    QVERIFY(model.setValue(1, 0, 20));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.index(1, 0).data().toString(), u"20"_s);
    // A text value for the Integer column returns false here instead of throwing, and emits no
    // signal.
    QVERIFY(!model.setValue(1, 0, u"yirmi"_s));
    QVERIFY(!model.setValue(7, 0, 1));
    QCOMPARE(changed.count(), 1);

    // A new DataSet with one column and no rows replaces the old one.
    model.setDataSet(DataSet({ { u"TEK"_s, FieldType::Text } }));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 1);
    // clear leaves no columns at all.
    model.clear();
    QCOMPARE(model.columnCount(), 0);
}

void TestDataSet::replacingLargeRowsKeepsSharedCopies()
{
    // Large enough to be freed on a pool thread when the model lets go of it.
    DataSet big({ { u"NO"_s, FieldType::Integer }, { u"ADI"_s, FieldType::Text } });
    // 40000 rows, each with its number and a text built from it.
    for (int r = 0; r < 40000; ++r)
        big.appendRow({ r, u"KALEM %1"_s.arg(r) });
    DataSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataSet(big);
    // kept shares rows with the model, so the rows outlive the model's handle.
    DataSet kept = model.dataSet();
    // From here only the model and kept hold these rows.
    big = DataSet();
    model.setDataSet(stockRows());
    model.setDataSet(DataSet(kept)); // the model's copy goes, ours stays
    model.clear();
    // Waits for pool work to finish before kept is read.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(kept.rowCount(), 40000);
    QCOMPARE(kept.value(39999, 1).toString(), u"KALEM 39999"_s);
    QCOMPARE(model.rowCount(), 0);
}

// Builds main() without a GUI application; the moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
