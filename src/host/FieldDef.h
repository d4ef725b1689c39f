#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zelvaro {

enum class FieldType { Char, Integer, Decimal };

// One field of a result or one column of a host table.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Char;
    int width = 0; // characters, or digits for numbers
    int scale = 0;
    // Character values all exactly `width` long (host CHAR columns): kept
    // in one contiguous buffer per column.
    bool fixedWidth = false;
    bool isText() const { return type == FieldType::Char; }
};

// A host table as the embedded host creates it and the catalog describes it.
// The ERP's columns are NOT NULL WITH DEFAULT (blank or 0) and hold no more
// than their width; a copy of another host's table states what it does.
struct ColumnDef {
    FieldDef field;
    QString headings[3];    // the three 20-character column headings
    bool nullable = false;  // NULL allowed
    bool noDefault = false; // no default: an insert must name the column
    QString defaultSql;     // the default's SQL text (empty: blank or 0)
    bool unchecked = false; // values longer than the width are not refused
};

struct TableDef {
    QString name;
    QString recordFormat;
    std::vector<ColumnDef> columns;
    QStringList uniqueKey;                   // empty: no unique key
    std::vector<QStringList> moreUniqueKeys; // further unique keys or indexes

    const ColumnDef* column(const QString& name) const;
};

// What a host's catalog states of a table beyond its columns' types and
// widths: the columns that refuse NULL, their defaults, the unique keys,
// and whether values longer than a column are refused (Db2 always does).
struct TableRules {
    struct Column {
        QString name;
        bool notNull = true;
        bool hasDefault = true;
        QString defaultSql;
    };
    std::vector<Column> columns;
    std::vector<QStringList> uniqueKeys;
    bool checksWidths = true;
    const Column* column(const QString& name) const
    {
        for (const Column& c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
        return nullptr;
    }
};

} // namespace zelvaro
