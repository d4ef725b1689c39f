#include "common/Text.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace zelvaro;

namespace {

TEST(Text, PadToWidthPadsOrCutsAtTheEnd)
{
    const struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {{"", 3, "   "},
                 {"ABCDE", 3, "ABC"},
                 {"ABC", 3, "ABC"},
                 {"  A", 5, "  A  "},
                 {" AB", 2, " A"}};
    for (const auto& c : cases)
        EXPECT_EQ(padToWidth(c.text, c.width), c.expected) << c.text << "/" << c.width;
}

TEST(Text, MessagesShowControlCharactersEscaped)
{
    const struct {
        QString text;
        const char* shown;
    } cases[] = {{"P1", "P1"},
                 {QString("A\x01"
                          "B"),
                  "A\\x01B"},
                 {"\r\n\t", "\\x0d\\x0a\\x09"},
                 {QString(QChar(0x85)) + "\u00e9", "\\x85\u00e9"}};
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.text), QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(quotedForMessage("O'B\x1b"), "'O''B\\x1b'");
}

TEST(Text, QuotingTrimmingAndBlankPaddedComparison)
{
    EXPECT_EQ(sqlQuote("O'NEIL''S"), "'O''NEIL''''S'");
    // Appended to a statement being built: with room to spare, with a
    // growth, and quoting a part of the statement itself.
    const struct {
        const char* text;
        const char* added;
    } quoted[] = {{"", "''"},
                  {"'", "''''"},
                  {"'A", "'''A'"},
                  {"A'", "'A'''"},
                  {"''", "''''''"},
                  {"\u00c9'\uffff", "'\u00c9''\uffff'"},
                  {"NO QUOTE", "'NO QUOTE'"}};
    for (const auto& q : quoted) {
        for (const qsizetype room : {0, 64}) {
            QString sql = QStringLiteral("SET A = ");
            sql.reserve(room);
            appendSqlQuoted(sql, QString::fromUtf8(q.text));
            EXPECT_EQ(sql, QStringLiteral("SET A = ") + QString::fromUtf8(q.added))
                << q.text << " " << room;
        }
    }
    QString statement = QString::fromLatin1("O'B"); // on the heap, no room to spare
    statement.squeeze();
    appendSqlQuoted(statement, QStringView(statement).left(3));
    EXPECT_EQ(statement, "O'B'O''B'");
    EXPECT_EQ(qualifiedName("CO01DATA", "U4ITMMR"), "\"CO01DATA\".\"U4ITMMR\"");
    EXPECT_EQ(trimmed("\t A B \r\n"), "A B");
    EXPECT_EQ(rtrimBlanks("  A B  "), "  A B");
    EXPECT_EQ(upperAscii(QString::fromUtf8("abcz\u00e9")), QString::fromUtf8("ABCZ\u00e9"));
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"AB", "AB   ", 0}, {"AB", "ABC", -1}, {"AB ", "AB\t", 1}, {"", " ", 0}, {"B", "A  ", 1}};
    for (const auto& c : cases) {
        const int r = compareBlankPadded(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << "|" << c.b;
    }
}

// Fixed-width values are compared and trimmed (of blanks, or of blanks and
// control characters) a block of characters at a time: each answer must be
// the one a reading character by character gives,
// wherever the difference or the last non-blank falls (inside or past the
// first blocks, among blanks, tabs and characters beyond Latin-1).
TEST(Text, BlankPaddedComparisonAndTrimmingAgreeWithAReadingCharByChar)
{
    auto reference = [](QStringView a, QStringView b) {
        for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
            const char16_t x = i < a.size() ? a[i].unicode() : u' ';
            const char16_t y = i < b.size() ? b[i].unicode() : u' ';
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    };
    const char16_t alphabet[] = {u' ', u' ', u'A', u'B', u'\t', u'\u00c4', u'\u03a9', u'\uffff'};
    quint32 seed = 12345;
    auto next = [&](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 4000; ++round) {
        QString a;
        for (quint32 n = next(27); n > 0; --n)
            a += QChar(alphabet[next(8)]);
        // The other: the same text, blank-padded to another width, one
        // character changed (or none) anywhere.
        QString b = a + QString(int(next(20)), u' ');
        if (!b.isEmpty() && next(4) != 0)
            b[int(next(quint32(b.size())))] = QChar(alphabet[next(8)]);
        if (next(2) == 0) b.truncate(int(next(quint32(b.size()) + 1)));
        const int want = reference(a, b);
        const int got = compareBlankPadded(a, b);
        ASSERT_EQ((got > 0) - (got < 0), want) << round;
        const int back = compareBlankPadded(b, a);
        ASSERT_EQ((back > 0) - (back < 0), -want) << round;
        qsizetype end = b.size();
        while (end > 0 && b[end - 1] == u' ')
            --end;
        ASSERT_EQ(rtrimmedView(b).size(), end) << round;
        qsizetype from = 0;
        qsizetype to = b.size();
        while (from < to && b[from].unicode() <= 0x20)
            ++from;
        while (to > from && b[to - 1].unicode() <= 0x20)
            --to;
        ASSERT_EQ(trimmedView(b), QStringView(b).mid(from, to - from)) << round;
    }
}

} // namespace
