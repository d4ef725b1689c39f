/*
 * Runs host programs through SQL over an ODBC connection of its own, opened lazily and kept until
 * close (the destructor calls close). call turns a program name and its parameters into either a
 * CALL QSYS.<program> statement with literal arguments or, for QUSRTVUS with four parameters, a
 * SELECT over QSYS2.USER_SPACE whose binary result is read back into the fourth parameter.
 * Failures become HostCallError, or JobStartError while connecting, carrying the driver's
 * diagnostic records.
 */
#include "host/OdbcProgramJob.h"

#include "common/Error.h"
#include "common/Text.h"
#include "host/HostText.h"
#include "host/SignOnGuard.h"

#include "host/OdbcCalls.h"

namespace zelvaro {

namespace {

using odbc::Diagnostics;
using odbc::diagnostics;

// Throws with the first record's native code and every record, or with the text alone when the
// handle has no records.
[[noreturn]] void failed(const Diagnostics& d, const QString& text)
{
    throw HostCallError(text, d.firstNative, d.records.isEmpty() ? QStringList{text} : d.records);
}

QString diagnosticText(const Diagnostics& d, const QString& fallback)
{
    return d.records.isEmpty() ? fallback : d.records.join(QLatin1Char('\n'));
}

// Char is padded with blanks to its length and quoted: "AB" of length 4 gives 'AB  '. Byte becomes
// a hex literal: bytes 0x0A 0xFF give X'0AFF'. Output has no literal and yields an empty string.
QString literal(const ProgramParameter& p)
{
    switch (p.kind) {
    case ProgramParameter::Char:
        // Refuses text longer than the field; the driver converts the literal.
        hosttext::encodeFixed(p.text, p.length, hosttext::DefaultCcsid, p.name);
        return sqlQuote(p.text.leftJustified(p.length, QLatin1Char(' ')));
    case ProgramParameter::Int4:
        return QString::number(p.number);
    case ProgramParameter::Byte:
        return QStringLiteral("X'") + QString::fromLatin1(p.bytes.toHex().toUpper()) +
               QLatin1Char('\'');
    case ProgramParameter::Output:
        break;
    }
    return {};
}

} // namespace

OdbcProgramJob::OdbcProgramJob(QString system, QString connectionString, QString user,
                               QString password, bool dataSource)
    : m_system(std::move(system)), m_connectionString(std::move(connectionString)),
      m_user(std::move(user)), m_password(std::move(password)), m_dataSource(dataSource)
{
}

OdbcProgramJob::~OdbcProgramJob()
{
    close();
}

void OdbcProgramJob::close()
{
    if (m_dbc) {
        SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
        m_env = nullptr;
    }
}

void OdbcProgramJob::open()
{
    // Reuses an open connection, so call can invoke this before every statement.
    if (m_dbc) return;
    try {
        // A sign-on the guard already refuses fails as JobStartError before any handle is made.
        SignOnGuard::checkNotRefused(m_system, m_user, m_password);
    } catch (const HostError& e) {
        throw JobStartError(e.text(), 0, {e.text()});
    }
    SQLHENV env = odbc::newEnvironment();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!env)
        throw HostCallError(QStringLiteral("The ODBC driver manager could not be started."), -1,
                            {});
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // Counted before connecting, so a failed attempt counts as well.
    SignOnGuard::countAttempt();
    // A data source name connects with the user and password; otherwise the connection string is
    // passed to SQLDriverConnect whole.
    const SQLRETURN rc = m_dataSource ? odbc::connect(dbc, m_connectionString, m_user, m_password)
                                      : odbc::driverConnect(dbc, m_connectionString);
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostics are read before the handle is freed, since a freed handle has none.
        const Diagnostics d = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        // The guard's result becomes the error text; without driver records it is given "Unable to
        // connect to <system>".
        const QString text = SignOnGuard::refused(
            m_system, m_user, m_password,
            diagnosticText(d, QStringLiteral("Unable to connect to %1").arg(printable(m_system))));
        throw JobStartError(text, d.firstNative,
                            d.records.isEmpty() ? QStringList{text} : d.records);
    }
    SignOnGuard::signedOn(m_system, m_user);
    // Handles are kept only after success, so a failed open leaves m_dbc null and the next call
    // tries again.
    m_env = env;
    m_dbc = dbc;
}

QString OdbcProgramJob::callText(const QString& program,
                                 const std::vector<ProgramParameter>& parameters)
{
    QStringList values;
    for (const ProgramParameter& p : parameters)
        values << literal(p);
    return QStringLiteral("CALL QSYS.") + program + QLatin1Char('(') +
           values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The first 10 characters name the space and the rest its library, both trimmed: "USRSPC    QTEMP
// " gives USER_SPACE 'USRSPC' and library 'QTEMP'.
QString OdbcProgramJob::retrieveText(const QString& qualifiedName, qint64 start, qint64 length)
{
    return QStringLiteral("SELECT SUBSTR(DATA_BINARY, %1, %2) FROM TABLE(QSYS2.USER_SPACE("
                          "USER_SPACE => %3, USER_SPACE_LIBRARY => %4))")
        .arg(start)
        .arg(length)
        .arg(sqlQuote(qualifiedName.left(10).trimmed()), sqlQuote(qualifiedName.mid(10).trimmed()));
}

void OdbcProgramJob::call(const QString& program, std::vector<ProgramParameter>& parameters)
{
    // Parameters 0, 1 and 2 give the qualified name, start and length; the bytes go into parameter
    // 3.
    const bool retrieve = program == QLatin1String("QUSRTVUS") && parameters.size() == 4;
    const QString sql =
        retrieve ? retrieveText(parameters[0].text, parameters[1].number, parameters[2].number)
                 : callText(program, parameters);
    // The SQL is built first, so a Char value too long for its field throws before any connection
    // is made.
    open();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt);
    // Frees the statement on every exit, including the throw in fail.
    struct Free {
        SQLHSTMT s;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, s); }
    } freeStmt{stmt};
    auto fail = [&] {
        const Diagnostics d = diagnostics(SQL_HANDLE_STMT, stmt);
        failed(d, diagnosticText(d, QStringLiteral("%1 failed").arg(program)));
    };
    if (!SQL_SUCCEEDED(odbc::execDirect(stmt, sql))) fail();
    if (!retrieve) return;
    if (!SQL_SUCCEEDED(SQLFetch(stmt))) fail();
    QByteArray data;
    char chunk[8192];
    // Each pass copies up to 8192 bytes; SQL_SUCCESS_WITH_INFO means more remains. For 20000 bytes
    // the passes append 8192, 8192 and 3616, the last returning SQL_SUCCESS.
    for (;;) {
        SQLLEN got = 0;
        const SQLRETURN rc = SQLGetData(stmt, 1, SQL_C_BINARY, chunk, sizeof chunk, &got);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail();
        if (got == SQL_NULL_DATA) break;
        // got is the length still remaining, or SQL_NO_TOTAL, so it is cut to the buffer.
        const qsizetype n = got == SQL_NO_TOTAL || got > SQLLEN(sizeof chunk)
                                ? qsizetype(sizeof chunk)
                                : qsizetype(got);
        data.append(chunk, n);
        if (rc == SQL_SUCCESS) break;
    }
    parameters[3].bytes = data;
}

} // namespace zelvaro
