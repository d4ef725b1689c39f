/*
 * Reads a program file's version and description into an AppInfo. On Windows it asks the system's
 * version functions for the version resource, looks both values up under one fixed string-table
 * key, and returns there. Elsewhere it checks for a 64-bit little-endian ELF header, reads the
 * section header table, finds the section named .zvinfo through the section-name string table, and
 * takes its NUL-separated key=value entries. A missing or malformed part leaves the fields empty
 * and still returns true; only a file that cannot be opened throws Error.
 */
#include "common/AppInfo.h"

#include "common/Error.h"

#include <QDir>

#include <QFile>
#include <cstring>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelvaro {

namespace {

// Copies sizeof(T) bytes at offset in host byte order; an offset that is negative or would run
// past the buffer gives a zero value instead, so truncated data reads as zeros rather than past
// the end.
template <typename T> T readAt(const QByteArray& b, qint64 offset)
{
    T v{};
    if (offset >= 0 && offset + qint64(sizeof(T)) <= b.size())
        std::memcpy(&v, b.constData() + offset, sizeof(T));
    return v;
}

// Gives an empty array for a size of zero or less, a size above 64 MiB (64 << 20 = 67108864
// bytes), or a failed seek; near the end of the file it can return fewer bytes than asked.
QByteArray readRange(QFile& f, qint64 offset, qint64 size)
{
    if (size <= 0 || size > (64 << 20) || !f.seek(offset)) return {};
    return f.read(size);
}

} // namespace

bool readAppInfo(const QString& path, AppInfo& info)
{
    // Reset first, so a file without version data leaves no values from an earlier call.
    info = AppInfo();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("AppInfo\n") + f.errorString());
#ifdef Q_OS_WIN
    // The version resource, through the system's version functions.
    f.close();
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    // With no resource, or when it cannot be read, both fields stay empty and the call still
    // succeeds.
    if (size == 0) return true; // no version resource
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return true;
    auto value = [&](const wchar_t* name) {
        void* text = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(block.constData(), key.c_str(), &text, &length) || !text)
            return QString();
        return QString::fromWCharArray(static_cast<const wchar_t*>(text)).trimmed();
    };
    info.fileVersion = value(L"FileVersion");
    info.fileDescription = value(L"FileDescription");
    return true;
#endif
    const QByteArray header = f.read(64);
    // ELF64, little-endian only; anything else has no version section.
    if (header.size() < 64 ||
        !header.startsWith("\x7f"
                           "ELF") ||
        header[4] != 2 || header[5] != 1)
        return true;
    // These are the ELF64 header fields for the section table's offset, entry size, entry count
    // and the index of the section-name table.
    const auto shoff = readAt<quint64>(header, 0x28);
    const auto shentsize = readAt<quint16>(header, 0x3A);
    const auto shnum = readAt<quint16>(header, 0x3C);
    const auto shstrndx = readAt<quint16>(header, 0x3E);
    // An entry under 64 bytes could not hold the offset and size read at 0x18 and 0x20; a
    // name-table index outside the table would read no valid entry.
    if (shentsize < 64 || shnum == 0 || shstrndx >= shnum) return true;
    const QByteArray sections = readRange(f, qint64(shoff), qint64(shentsize) * shnum);
    if (sections.size() < qint64(shentsize) * shnum) return true;
    // Each section's offset sits at byte 0x18 of its entry and its size at 0x20; for entry 3 with
    // 64-byte entries the offset is read at 3 * 64 + 24 = 216.
    auto sectionOffset = [&](int i) {
        return readAt<quint64>(sections, qint64(i) * shentsize + 0x18);
    };
    auto sectionSize = [&](int i) {
        return readAt<quint64>(sections, qint64(i) * shentsize + 0x20);
    };
    const QByteArray names =
        readRange(f, qint64(sectionOffset(shstrndx)), qint64(sectionSize(shstrndx)));
    for (int i = 0; i < shnum; ++i) {
        // The name is the first four bytes of the entry, an offset into the name table; offsets
        // beyond it are skipped, and QByteArray's trailing terminator bounds the comparison.
        const auto nameOffset = readAt<quint32>(sections, qint64(i) * shentsize);
        if (nameOffset >= quint32(names.size())) continue;
        if (std::strcmp(names.constData() + nameOffset, ".zvinfo") != 0) continue;
        const QByteArray data = readRange(f, qint64(sectionOffset(i)), qint64(sectionSize(i)));
        // Entries without '=', such as the empty one after a final NUL, are skipped; a key that
        // repeats keeps its last value.
        for (const QByteArray& entry : data.split('\0')) {
            const int eq = entry.indexOf('=');
            if (eq < 0) continue;
            const QByteArray key = entry.left(eq);
            const QString value = QString::fromUtf8(entry.mid(eq + 1));
            if (key == "FileVersion") info.fileVersion = value;
            if (key == "FileDescription") info.fileDescription = value;
        }
        // Only the first section named .zvinfo is read.
        break;
    }
    return true;
}

} // namespace zelvaro
