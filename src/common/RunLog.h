#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

namespace zelvaro {

// A log kept across unattended runs (the Windows nightly task's
// nightly.log): every line a run prints, stamped with the local date and
// time ("2026-12-14 02:30:01 "), appended in UTF-8. Opening it trims what
// is older than MaxAgeDays and what lies before its last MaxBytes, at line
// boundaries, so that it never grows without end.
class RunLog {
public:
    static constexpr qint64 MaxBytes = 1024 * 1024;
    static constexpr int MaxAgeDays = 90;

    // Trims the file at `path` (made when missing) and opens it to append.
    // False with the reason when it cannot be read or written.
    bool open(const QString& path, const QDateTime& now, QString* error);
    // Appends `text`: each line begun in it gets its stamp (`now`); a text
    // that ends in the middle of a line is continued by the next one.
    void write(const QString& text, const QDateTime& now);

    // What is kept of a log's `content` on `now`: the lines of the last
    // MaxAgeDays (a line without a stamp goes with the one before it) and,
    // of those, what fits in the last MaxBytes.
    static QByteArray trimmed(const QByteArray& content, const QDateTime& now);
    static QByteArray stamp(const QDateTime& now);

private:
    QFile m_file;
    bool m_midLine = false;
};

} // namespace zelvaro
