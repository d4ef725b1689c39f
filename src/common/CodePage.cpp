/*
 * Converts between QString and bytes in a named code page. Where iconv exists, each conversion
 * goes through UTF-16LE bytes in convert(), which keeps one open descriptor per pair of names for
 * the whole program. On Windows, knownPage() turns the name into a code page number and checks
 * that the system has it, and MultiByteToWideChar or WideCharToMultiByte converts the text. Either
 * way, a failure gives nullopt and a reason in `error`.
 */
#include "common/CodePage.h"

// The C library's iconv where there is one; Windows' own code pages there.
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#include <map>
#include <string>
#define ZELVARO_HAVE_ICONV 1
#endif

namespace zelvaro {

namespace {

#ifdef ZELVARO_HAVE_ICONV
// Converts all of `in` from one code page to another; false with the reason.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray* out,
             QString* error)
{
    // Descriptors are kept: a listing converts field by field. One thread
    // uses them (the program has no other).
    static std::map<std::pair<std::string, std::string>, iconv_t> opened;
    const auto key = std::make_pair(std::string(to), std::string(from));
    auto it = opened.find(key);
    iconv_t cd = it == opened.end() ? iconv_open(to, from) : it->second;
    // Only descriptors that opened are cached, so an unknown name is tried with iconv_open again
    // on each call and fails the same way each time.
    if (it == opened.end() && cd != iconv_t(-1)) opened.emplace(key, cd);
    if (cd == iconv_t(-1)) {
        *error = QStringLiteral("the code page %1 is not known here")
                     .arg(QString::fromLatin1(from[0] == 'U' && to[0] != 'U' ? to : from));
        return false;
    }
    // UTF-16 in the machine's order: at most 4 bytes a byte either way.
    out->resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out->data();
    size_t dstLeft = size_t(out->size());
    // A cached descriptor may keep a shift state from its last use, so it is reset before each
    // conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // the initial shift state
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // errno is read at once, before the QString calls below can change it.
    const int err = errno;
    if (rc == size_t(-1)) {
        *error = err == EILSEQ || err == EINVAL
                     ? QStringLiteral("byte %1 is not valid in the code page")
                           .arg(in.size() - qsizetype(srcLeft))
                     : QStringLiteral("the conversion failed");
        return false;
    }
    // Shrinks the buffer to the bytes iconv actually wrote.
    out->resize(out->size() - qsizetype(dstLeft));
    return true;
}
#endif

#ifdef Q_OS_WIN
// The Windows code page of a name as XML declarations give it; 0 when none.
UINT windowsCodePage(const QByteArray& upperName)
{
    const QByteArray n = upperName;
    struct Alias {
        const char* name;
        UINT page;
    };
    static const Alias aliases[] = {
        {"UTF-8", 65001},       {"UTF8", 65001},        {"US-ASCII", 20127}, {"ASCII", 20127},
        {"KOI8-R", 20866},      {"KOI8-U", 21866},      {"SHIFT_JIS", 932},  {"SHIFT-JIS", 932},
        {"SJIS", 932},          {"EUC-JP", 20932},      {"GB2312", 936},     {"GBK", 936},
        {"GB18030", 54936},     {"BIG5", 950},          {"EUC-KR", 949},     {"ISO-2022-JP", 50220},
        {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605}, {"LATIN-9", 28605},  {"TIS-620", 874}};
    for (const Alias& a : aliases)
        if (n == a.name) return a.page;
    // "ISO-8859-2" gives 28590 + 2 = 28592. Parts 13 and 15 were already matched by the alias
    // table, and any other part gives 0.
    for (const char* prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-"}) {
        if (!n.startsWith(prefix)) continue;
        bool ok = false;
        const int part = n.mid(qsizetype(qstrlen(prefix))).toInt(&ok);
        if (ok && part >= 1 && part <= 9) return UINT(28590 + part);
        return 0;
    }
    // "CP1250" and "WINDOWS-1250" both give 1250. The first prefix that matches decides, and a
    // tail that is not a positive number gives 0.
    for (const char* prefix : {"WINDOWS-", "CP", "IBM", "X-CP"}) {
        if (!n.startsWith(prefix)) continue;
        bool ok = false;
        const int page = n.mid(qsizetype(qstrlen(prefix))).toInt(&ok);
        return ok && page > 0 ? UINT(page) : 0;
    }
    return 0;
}

UINT knownPage(const QByteArray& name, QString* error)
{
    const UINT page = windowsCodePage(name.toUpper());
    // IsValidCodePage refuses a number the system does not have installed, so a well-formed name
    // can still be unknown on a given machine.
    if (page == 0 || !IsValidCodePage(page)) {
        *error =
            QStringLiteral("the code page %1 is not known here").arg(QString::fromLatin1(name));
        return 0;
    }
    return page;
}
#endif

} // namespace

std::optional<QString> decodeCodePage(const QByteArray& name, const QByteArray& bytes,
                                      QString* error)
{
#ifdef ZELVARO_HAVE_ICONV
    QByteArray utf16;
    if (!convert("UTF-16LE", name.constData(), bytes, &utf16, error)) return std::nullopt;
    // Each character is built from two bytes, low byte first, so the result does not depend on the
    // machine's byte order.
    QString text(utf16.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(utf16[2 * i]) | (uchar(utf16[2 * i + 1]) << 8)));
    return text;
#else
    const UINT page = knownPage(name, error);
    if (!page) return std::nullopt;
    // Empty input would make the size query return 0, which would read as a failure, so it returns
    // early.
    if (bytes.isEmpty()) return QString();
    // Invalid bytes are refused where the code page lets them be checked.
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(page, flags, bytes.constData(), int(bytes.size()), nullptr, 0);
    // A code page that does not allow MB_ERR_INVALID_CHARS fails with ERROR_INVALID_FLAGS. It is
    // then converted without the validity check.
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        n = MultiByteToWideChar(page, flags, bytes.constData(), int(bytes.size()), nullptr, 0);
    }
    if (n == 0) {
        *error = QStringLiteral("the bytes are not valid in the code page");
        return std::nullopt;
    }
    QString text(n, Qt::Uninitialized);
    MultiByteToWideChar(page, flags, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), n);
    return text;
#endif
}

std::optional<QByteArray> encodeCodePage(const QByteArray& name, const QString& text,
                                         QString* error)
{
#ifdef ZELVARO_HAVE_ICONV
    // UTF-16LE bytes are built by hand, low byte first, to match the name given to iconv.
    QByteArray utf16(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        utf16[2 * i] = char(c & 0xFF);
        utf16[2 * i + 1] = char(c >> 8);
    }
    QByteArray out;
    if (!convert(name.constData(), "UTF-16LE", utf16, &out, error)) return std::nullopt;
    return out;
#else
    const UINT page = knownPage(name, error);
    if (!page) return std::nullopt;
    if (text.isEmpty()) return QByteArray();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    // No best fit: a character the page lacks is refused, not replaced.
    BOOL replaced = FALSE;
    // UTF-8 (65001) and GB18030 (54936) take neither WC_NO_BEST_FIT_CHARS nor the `replaced` flag,
    // so for them only a failed call is an error.
    const bool utf = page == 65001 || page == 54936;
    const DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(page, flags, wide, int(text.size()), nullptr, 0, nullptr,
                                      utf ? nullptr : &replaced);
    // When the size query fails, n is 0 and the condition below reports the error before anything
    // is written.
    QByteArray out(n, Qt::Uninitialized);
    if (n == 0 ||
        WideCharToMultiByte(page, flags, wide, int(text.size()), out.data(), n, nullptr,
                            utf ? nullptr : &replaced) == 0 ||
        replaced) {
        *error = QStringLiteral("a character cannot be written in the code page");
        return std::nullopt;
    }
    return out;
#endif
}

} // namespace zelvaro
