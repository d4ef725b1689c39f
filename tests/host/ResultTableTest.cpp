#include "host/ResultTable.h"

#include <gtest/gtest.h>

using namespace zelvaro;

namespace {

std::vector<FieldDef> columns()
{
    FieldDef id;
    id.name = QStringLiteral("ID");
    id.type = FieldType::Char;
    id.width = 10;
    id.fixedWidth = true;
    FieldDef qty;
    qty.name = QStringLiteral("QTY");
    qty.type = FieldType::Decimal;
    qty.scale = 2;
    return {id, qty};
}

void fill(ResultTable& t, int from, int to)
{
    for (int r = from; r < to; ++r) {
        t.appendText(0, QString::number(r));
        t.appendCell(1, r * 0.5);
        t.endRow();
    }
}

void expectRows(const ResultTable& t, int rows)
{
    ASSERT_EQ(t.rowCount(), rows);
    for (int r = 0; r < rows; r += 997) {
        ASSERT_EQ(t.text(r, 0), QString::number(r).leftJustified(10)) << r;
        ASSERT_EQ(t.number(r, 1), r * 0.5) << r;
    }
    EXPECT_EQ(t.text(rows - 1, 0), QString::number(rows - 1).leftJustified(10));
}

} // namespace

// Small columns and columns of several MiB (mapped blocks of their own) keep
// their cells through reserving, growing past the reserve, copying with room
// and growing the copy past its room.
TEST(ResultTableTest, ColumnsKeepTheirCellsThroughGrowthAndCopies)
{
    struct Case {
        const char* name;
        int reserved;
        int rows;
    };
    const Case cases[] = {{"small", 10, 100},
                          {"large, reserved", 300000, 300000},
                          {"large, grown without reserve", 0, 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultTable t(columns());
        if (c.reserved > 0) t.reserveRows(c.reserved);
        fill(t, 0, c.rows);
        expectRows(t, c.rows);

        ResultTable copy(t, 16);
        expectRows(copy, c.rows);
        fill(copy, c.rows, c.rows + 16);     // within the room
        fill(copy, c.rows + 16, c.rows * 2); // past it
        expectRows(copy, c.rows * 2);
        copy.setValue(0, 0, QStringLiteral("changed"));
        EXPECT_EQ(t.text(0, 0),
                  QStringLiteral("0").leftJustified(10)); // the original keeps its own
        ResultTable plain(copy);
        EXPECT_EQ(plain.text(0, 0), QStringLiteral("changed").leftJustified(10));
        expectRows(t, c.rows);
    }
}

// A cell brought over from another result (a row fetched again into a view)
// keeps what the host stores: NULL stays NULL, an over-long text whole; a
// regular cell over an irregular one makes it regular.
TEST(ResultTableTest, CellsFromAnotherResultKeepHowTheHostStoresThem)
{
    ResultTable fetched(columns());
    fetched.appendNull(0);
    fetched.appendCell(1, 1.0);
    fetched.endRow();
    fetched.appendText(0, QStringLiteral("ABCDEFGHIJKL")); // longer than its 10
    fetched.appendCell(1, 2.0);
    fetched.endRow();
    fetched.appendText(0, QStringLiteral("PLAIN"));
    fetched.appendCell(1, 3.0);
    fetched.endRow();

    const struct {
        const char* name;
        int from;
        bool null;
        QVariant stored;
    } cases[] = {{"NULL", 0, true, QVariant()},
                 {"over-long", 1, false, QStringLiteral("ABCDEFGHIJKL")},
                 {"plain", 2, false, QStringLiteral("PLAIN").leftJustified(10)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResultTable view(columns());
        view.appendNull(0); // irregular before: the new value decides
        view.appendCell(1, 0.0);
        view.endRow();
        view.setValueFrom(0, 0, fetched, c.from, 0);
        EXPECT_EQ(view.isNull(0, 0), c.null);
        EXPECT_EQ(view.storedValue(0, 0), c.stored);
        view.appendCellFrom(0, fetched, c.from, 0);
        view.appendCellFrom(1, fetched, c.from, 1);
        view.endRow();
        EXPECT_EQ(view.isNull(1, 0), c.null);
        EXPECT_EQ(view.storedValue(1, 0), c.stored);
        EXPECT_EQ(view.number(1, 1), c.from + 1.0);
    }
}

// Host text read byte by byte into a fixed column: ASCII is widened and
// padded (blocks of sixteen, eight and four at once, then the last few),
// anything else is refused with nothing appended, wherever its first
// non-ASCII byte is.
TEST(ResultTableTest, AsciiTextIsWidenedAndPaddedAndOtherTextRefusedWhole)
{
    FieldDef wide;
    wide.name = QStringLiteral("TEXT");
    wide.type = FieldType::Char;
    wide.width = 40;
    wide.fixedWidth = true;
    ResultTable t({wide});
    const QByteArray letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    int rows = 0;
    for (const int length : {0, 1, 4, 7, 8, 11, 12, 15, 16, 17, 20, 27, 28, 31, 32, 33, 40}) {
        const QByteArray value = letters.left(length);
        ASSERT_TRUE(t.appendAscii(0, value.constData(), value.size())) << length;
        t.endRow();
        EXPECT_EQ(t.text(rows++, 0), QString::fromLatin1(value).leftJustified(40)) << length;
        for (const int at : {0, 3, 7, 9, 11, 15, 16, 17, 25, 27, 31, 32}) {
            if (at >= length) continue;
            QByteArray other = value;
            other[at] = char(0xC3); // the first byte of a UTF-8 letter
            EXPECT_FALSE(t.appendAscii(0, other.constData(), other.size())) << length << at;
        }
    }
    // Nothing of a refused value stayed: the next row is where it belongs.
    ASSERT_TRUE(t.appendAscii(0, "LAST", 4));
    t.endRow();
    EXPECT_EQ(t.text(rows, 0), QStringLiteral("LAST").leftJustified(40));
    // Longer than the column: kept whole when ASCII, refused otherwise.
    const QByteArray longer = letters + "EFGH";
    EXPECT_TRUE(t.appendAscii(0, longer.constData(), longer.size()));
    EXPECT_FALSE(t.appendAscii(0, (longer + char(0xC3)).constData(), longer.size() + 1));
}
