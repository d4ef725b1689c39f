/*
 * Checks how SqliteDialect turns host-style SQL into statements the embedded SQLite store accepts.
 * Hash-suffixed column names are quoted and upper-cased outside string literals, and the table
 * after FROM is resolved against the library's catalogue. A column widening becomes a table
 * rebuild inside a transaction, and SQLite error texts are rewritten in the host's message
 * wording. Most tests build a fresh dialect with dialect(); one test reuses a single dialect to
 * show that resolution holds across many tables and stops after clear().
 */
#include "host/embedded/SqliteDialect.h"
#include "common/Error.h"
#include "host/HostSchema.h"

#include <gtest/gtest.h>

using namespace zelvaro;

namespace {

// Binds a new dialect to library CO01DATA with the catalogue from hostTables(); as a later test
// shows, the lowercase spelling co01data is not found.
SqliteDialect dialect()
{
    SqliteDialect d;
    d.setLibrary(QStringLiteral("CO01DATA"), hostTables());
    return d;
}

TEST(SqliteDialect, QuotesHashColumnsAndLeavesLiteralsAlone)
{
    // The bare CDEPA# and the lowercase cdepa# both become "CDEPA#". The literal 'A#1 ''x'' "q"',
    // with its doubled quotes and double quotes, passes through unchanged, and so does 'IMSUB#'.
    const auto t =
        dialect().translate(QStringLiteral("Update \"CO01DATA\".\"U4CDMSDOT\" SET CDEPA# = 'A#1 "
                                           "''x'' \"q\"', cdepa#=1 Where CDITEM = 'IMSUB#'"));
    ASSERT_EQ(t.statements.size(), 1);
    EXPECT_EQ(t.statements[0],
              "Update \"CO01DATA\".\"U4CDMSDOT\" SET \"CDEPA#\" = 'A#1 ''x'' \"q\"', \"CDEPA#\"=1 "
              "Where CDITEM = 'IMSUB#'");
}

TEST(SqliteDialect, FindsTheQueriedTableForFieldWidths)
{
    const auto t = dialect().translate(QStringLiteral(
        "select  IMPROD, IMDESC, IMDEPT, IMFLCD, IMASUB, IMSUB# from \"CO01DATA\".\"U4ITMMR\""));
    // source is the catalogue entry of the FROM table. Only IMSUB# in the select list is quoted;
    // the other columns stay bare.
    ASSERT_NE(t.source, nullptr);
    EXPECT_EQ(t.source->name, "U4ITMMR");
    EXPECT_TRUE(t.statements[0].endsWith("IMASUB, \"IMSUB#\" from \"CO01DATA\".\"U4ITMMR\""));
}

TEST(SqliteDialect, NamesTranslatedBeforeHoldOnlyWhileTheCatalogDoes)
{
    // More tables in turn than the names kept from statement to statement:
    // each statement still finds its own table and quotes its own columns.
    SqliteDialect d = dialect();
    const QStringList tables = {"U4ITMMR", "U4ITHZD", "U4CDMSDOT", "U4CDMSXRF", "U4FLC", "U4DEPT"};
    // Three rounds over six tables, so each table is translated again only after the other five.
    // Each translation must still resolve its own table and quote both spellings of cdepa#.
    for (int round = 0; round < 3; ++round) {
        for (const QString& table : tables) {
            const auto t = d.translate("select cdepa#, Cdepa# from \"CO01DATA\".\"" + table + "\"");
            ASSERT_NE(t.source, nullptr) << table.toStdString();
            EXPECT_EQ(t.source->name, table);
            EXPECT_EQ(t.statements[0],
                      "select \"CDEPA#\", \"CDEPA#\" from \"CO01DATA\".\"" + table + "\"");
        }
    }
    // The library gone: a name translated a moment ago is not found.
    d.clear();
    // After clear() the dialect holds no library, so even U4ITHZD, resolved a moment ago, throws
    // HostError.
    EXPECT_THROW(d.translate(QStringLiteral("Select * from \"CO01DATA\".\"U4ITHZD\"")), HostError);
}

TEST(SqliteDialect, LibraryNamesAreCaseSensitive)
{
    try {
        // co01data differs from CO01DATA only in case, yet it is not found; the message keeps the
        // library as it was written.
        dialect().translate(QStringLiteral("Select * from \"co01data\".\"U4ITHZD\""));
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.text(), "SQL0204 - U4ITHZD in co01data type *FILE not found.");
    }
}

TEST(SqliteDialect, WideningBecomesATableRebuild)
{
    const auto t = dialect().translate(QStringLiteral(
        "ALTER TABLE \"CO01DATA\".\"U4CDMSDOT\" ALTER COLUMN CDITEM SET DATA TYPE CHARACTER(35) "
        "CCSID 37 NOT NULL WITH DEFAULT"));
    // The result is marked as a transaction, carries the altered column with its new width of 35,
    // and includes a DROP TABLE of the original as part of the rebuild.
    EXPECT_TRUE(t.transaction);
    ASSERT_TRUE(t.alteredColumn.has_value());
    EXPECT_EQ(t.alteredColumn->second.field.width, 35);
    EXPECT_TRUE(t.statements.join("\n").contains("DROP TABLE \"CO01DATA\".\"U4CDMSDOT\""));
    // The same statement naming an unknown column (NOPE) throws instead of producing a rebuild.
    EXPECT_THROW(dialect().translate(QStringLiteral("ALTER TABLE \"CO01DATA\".\"U4CDMSDOT\" ALTER "
                                                    "COLUMN NOPE SET DATA TYPE CHARACTER(35)")),
                 HostError);
}

TEST(SqliteDialect, MessagesReadLikeTheHosts)
{
    const struct {
        const char* sqlite;
        const char* host;
    } cases[] = {
        {"no such table: CO01DATA.U4ITHZD", "SQL0204 - U4ITHZD in CO01DATA type *FILE not found."},
        {"no such column: NOPE", "SQL0206 - Column or global variable NOPE not found."},
        {"CHECK constraint failed: ZH_LEN_IMASUB",
         "SQL0404 - Value for column or variable IMASUB too long."},
        {"UNIQUE constraint failed: U4ITHZD.HZPROD",
         "SQL0803 - Duplicate key value specified in U4ITHZD."},
        {"cannot store TEXT value in INTEGER column U4ITMMR.IMDEPT",
         "SQL0408 - Value for column or variable IMDEPT not compatible."},
    };
    // Names are taken from the SQLite text: the CHECK constraint ZH_LEN_IMASUB yields column
    // IMASUB, and U4ITMMR.IMDEPT yields IMDEPT.
    for (const auto& c : cases)
        EXPECT_EQ(SqliteDialect::hostMessage(c.sqlite), c.host);
    // For a lock error only the SQL0913 code is checked, not the rest of the wording.
    EXPECT_TRUE(SqliteDialect::hostMessage("database is locked").startsWith("SQL0913"));
}

} // namespace
