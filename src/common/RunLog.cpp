#include "common/RunLog.h"

#include <QDir>

namespace zelvaro {

namespace {
const QString StampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qsizetype StampLength = 19;

// The date a line begins with, if it begins with a stamp.
QDate stampedDate(const QByteArray& line)
{
    if (line.size() <= StampLength || line.at(StampLength) != ' ') return {};
    return QDate::fromString(QString::fromLatin1(line.left(10)), QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QByteArray RunLog::stamp(const QDateTime& now)
{
    return now.toString(StampFormat).toLatin1() + ' ';
}

QByteArray RunLog::trimmed(const QByteArray& content, const QDateTime& now)
{
    const QDate oldest = now.date().addDays(-MaxAgeDays);
    // The first line to keep by age: the first stamped one not too old.
    // Lines before any stamp (a log of an earlier form) are kept by size alone.
    qsizetype from = 0;
    bool sawStamp = false;
    for (qsizetype at = 0; at < content.size();) {
        qsizetype end = content.indexOf('\n', at);
        end = end < 0 ? content.size() : end + 1;
        const QDate date = stampedDate(content.mid(at, qMin<qsizetype>(end - at, 32)));
        if (date.isValid()) {
            if (date >= oldest) break;
            sawStamp = true;
            from = end;
        } else if (sawStamp) {
            from = end; // a line of an old stamped one
        }
        at = end;
    }
    if (content.size() - from > MaxBytes) {
        // The last MaxBytes, from a line's beginning.
        const qsizetype cut = content.size() - MaxBytes;
        const qsizetype lineStart = content.indexOf('\n', cut - 1);
        from = lineStart < 0 ? content.size() : lineStart + 1;
    }
    return content.mid(from);
}

bool RunLog::open(const QString& path, const QDateTime& now, QString* error)
{
    if (m_file.isOpen()) m_file.close();
    m_file.setFileName(path);
    // Trimmed in place (not replaced): a run that still has the file open
    // appends to the same file.
    if (!m_file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("the log %1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(path), m_file.errorString());
        return false;
    }
    const QByteArray content = m_file.readAll();
    const QByteArray kept = trimmed(content, now);
    if (kept.size() != content.size()) {
        if (!m_file.seek(0) || m_file.write(kept) != kept.size() || !m_file.resize(kept.size())) {
            *error = QStringLiteral("the log %1 cannot be trimmed: %2")
                         .arg(QDir::toNativeSeparators(path), m_file.errorString());
            m_file.close();
            return false;
        }
    }
    m_file.close();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("the log %1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(path), m_file.errorString());
        return false;
    }
    m_midLine = !kept.isEmpty() && !kept.endsWith('\n');
    if (m_midLine) {
        m_file.write("\n");
        m_midLine = false;
    }
    return true;
}

void RunLog::write(const QString& text, const QDateTime& now)
{
    if (!m_file.isOpen() || text.isEmpty()) return;
    const QByteArray bytes = text.toUtf8();
    const QByteArray mark = stamp(now);
    QByteArray out;
    out.reserve(bytes.size() + mark.size() * 2);
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        if (!m_midLine) out += mark;
        out += QByteArrayView(bytes).sliced(at, end - at);
        m_midLine = bytes.at(end - 1) != '\n';
        at = end;
    }
    m_file.write(out);
    m_file.flush();
}

} // namespace zelvaro
