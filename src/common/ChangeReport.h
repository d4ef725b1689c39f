#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QFile;

namespace zelvaro {

// The changes of one update run (or one maintenance session), column by
// column, and its change report: $ZELVARO_HOME/changes/<start as
// YYYYMMDD-HHMMSS>.csv (a dry run's plan: <start>-dry-run.csv; the window's
// cross-reference changes: <start>-maintenance.csv), RFC 4180, UTF-8,
// header "table,key,column,old,new,kind,cut": one line per changed column of
// a changed ("changed"), added ("added") or deleted ("deleted") row, keys
// and values without
// trailing blanks. A "note" line changes nothing (old equals new): it names
// a hazard text that did not fit its three lines, whose whole text is in
// `cut` (as on a changed line of such an item).
//
// The report is written as the run goes: under <name>.unfinished.csv,
// appended and flushed every few dozen lines, renamed to its name at the
// end. A report still unfinished when no run holds the home's lock is of a
// run that was killed (kept as <start>-interrupted.csv). Reports of five
// columns (before kinds and cuts) are read too.
class ChangeReport {
public:
    enum class Kind { Added, Changed, Deleted, Note };
    // One line; `key` is the row's key fields joined by ";".
    struct Change {
        QString table;
        QString key;
        QString column;
        QString oldValue;
        QString newValue;
        Kind kind = Kind::Changed;
        QString cut; // the whole text that did not fit (hazard text lines)
    };

    ChangeReport();
    ~ChangeReport();
    ChangeReport(const ChangeReport&) = delete;
    ChangeReport& operator=(const ChangeReport&) = delete;

    // One column of a changed row; nothing when old and new are equal as
    // the host compares them (without trailing blanks) and no cut is named.
    void recordChanged(QStringView table, QStringView key, QStringView column, QStringView oldValue,
                       QStringView newValue, QStringView cut = QString());
    // One column of a deleted row (its value as it was).
    void recordDeleted(QStringView table, QStringView key, QStringView column, QStringView value);
    // One column of an added row.
    void recordAdded(QStringView table, QStringView key, QStringView column, QStringView value,
                     QStringView cut = QString());
    // A line that changes nothing: the value as it stands and the text cut.
    void recordNote(QStringView table, QStringView key, QStringView column, QStringView value,
                    QStringView cut);

    // The lines so far (from line `from` on), read back from the report's
    // text: a run keeps its lines as CSV text, not one object per line
    // (those already in its file are read back from there).
    std::vector<Change> changes(size_t from = 0) const;
    size_t lineCount() const { return m_lineCount; }
    // Lines that change a column (all but notes).
    size_t changedColumns() const { return m_changedColumns; }
    // Rows of a table added, or changed (a row added and then changed in
    // the same run counts as added).
    int rows(const QString& table, Kind kind) const;
    // Rows added or changed in every table.
    int changedRows() const;
    // The same counts for lines read back from a report.
    static int rowsOf(const std::vector<Change>& changes, const QString& table, Kind kind);
    static int changedRowsOf(const std::vector<Change>& changes);

    // The report's file name for a run started at `start`.
    static QString fileName(const QDateTime& start, bool dryRun);
    static QString maintenanceFileName(const QDateTime& start);
    // The name a report has while its run writes it.
    static QString unfinishedName(const QString& fileName);
    // A free name in `folder` for a report of this start: `name`, or with
    // "-2", "-3", … before ".csv" when a report (finished or not) has it.
    static QString freeName(const QString& folder, const QString& name);

    // Starts writing the report as the run goes: the folder is made when
    // missing, the header written under the unfinished name. False with the
    // reason when it cannot (the changes are still kept in memory, and
    // finish() tries once more to write them whole).
    // `inPlace`: under its own name from the start (a maintenance session's
    // report, appended to and flushed at each change, never unfinished).
    bool begin(const QString& folder, const QString& fileName, QString* error,
               bool inPlace = false);
    // The lines not yet in the file are appended and flushed. False with
    // the first reason a write failed, then and at every later call.
    bool flush(QString* error);
    // Every line in the unfinished file and that file on the disk (synced),
    // still under its unfinished name. False with the reason.
    bool complete(QString* error);
    // The whole report under its name (from the unfinished file, or written
    // whole when that could not be kept). False with the reason.
    bool finish(QString* error);
    // Why the report could not be written (empty while it can).
    const QString& writeError() const { return m_writeError; }
    // Removes the unfinished file (a dry run that did not end: no plan).
    void abandon();
    // Where the finished report is (empty before begin()).
    QString path() const;

    // The whole report at once, under its name (a temporary name renamed).
    bool write(const QString& folder, const QString& fileName, QString* error) const;
    // The CSV text (header included). Lines already in the file are read
    // back from it: false in `complete` when that failed.
    QByteArray csv(bool* complete = nullptr) const;
    // Reads a report back (for showing it); nothing for a file that is not
    // one. With `lastLineMayBeCut`, a last line without its line break (a
    // run killed while writing) is left out instead of refusing the file.
    static bool read(const QString& path, std::vector<Change>* changes, QString* error,
                     bool lastLineMayBeCut = false);
    // The lines of a report cut anywhere (a power loss: empty, or cut in
    // any line) as far as they go: the number read, or -1 when the file
    // was cut or unreadable before its end (`changes` then holds the lines
    // before the cut).
    static int salvage(const QString& path, std::vector<Change>* changes);
    static QString kindName(Kind kind);

    // What a person calls a table or a column of the ERP ("Hazard file",
    // "Hazard text 1", "EPA number"); the name itself when it has no word.
    static QString tableWords(const QString& table);
    static QString columnWords(const QString& table, const QString& column);
    // Rows added, changed and deleted by table, in words ("Hazard file: 70
    // added, 199 changed"), one table a line; "No changes" when none.
    static QString countsText(const std::vector<Change>& changes);

private:
    void add(QStringView table, QStringView key, QStringView column, QStringView oldValue,
             QStringView newValue, Kind kind, QStringView cut);
    // The lines of a report's text (`path` names it in the error).
    static bool parse(const QString& text, const QString& path, std::vector<Change>* changes,
                      QString* error, bool lastLineMayBeCut, bool* cutShort = nullptr);

    // The rows' counts, worked out from m_rows when asked (at a run's end).
    void countRows() const;

    // The lines not yet in the file, as they will be there (every line
    // when there is no file): a large run's report is not held in memory.
    QByteArray m_lines;
    size_t m_lineCount = 0;
    size_t m_changedColumns = 0;
    // Each row as its first line met it (lines of one row come one after
    // another; a row met again later is counted once, as its first kind):
    // its table and its key as the line holds it (in m_rowKeys).
    struct Row {
        int table; // in m_tables
        Kind kind;
        qsizetype keyAt;
        qsizetype keySize;
    };
    std::vector<Row> m_rows;
    QByteArray m_rowKeys;
    QStringList m_tables;
    QString m_lastTable, m_lastKey; // the row of the last line
    bool m_hasLastRow = false;
    mutable size_t m_countedRows = size_t(-1);  // m_rows counted so far (-1: none yet)
    mutable int m_distinctRows = 0;             // rows added or changed in every table
    mutable QHash<QString, int> m_rowCounts[3]; // by kind: added, changed, deleted
    // Streaming.
    std::unique_ptr<QFile> m_file;
    QString m_filePath; // where the lines written so far are (unfinished, then finished)
    QString m_folder;
    QString m_name;
    size_t m_written = 0;         // lines in the file
    qsizetype m_writtenBytes = 0; // lines in the file, in bytes (its header aside)
    QString m_writeError;
    bool m_began = false;
    bool m_inPlace = false;
};

} // namespace zelvaro
