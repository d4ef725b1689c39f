#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zelvaro {

// Text in a code page named as an XML declaration names it ("ISO-8859-15",
// "CP1250", "Shift_JIS"): through the C library's iconv, or on Windows
// through the system's code pages. Nothing, with the reason in `error`, when
// the name is unknown here or the bytes are not valid in it. (The host's
// EBCDIC pages are HostText's own tables.)
std::optional<QString> decodeCodePage(const QByteArray& name, const QByteArray& bytes,
                                      QString* error);

// The text in that code page; nothing, with the reason, when the name is
// unknown or a character cannot be written in it.
std::optional<QByteArray> encodeCodePage(const QByteArray& name, const QString& text,
                                         QString* error);

} // namespace zelvaro
