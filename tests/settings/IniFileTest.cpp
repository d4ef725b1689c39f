/*
 * Tests IniFile, the reader and writer of a profile-style settings file, against one file in a
 * fresh temporary folder per test. The fixture's write and contents helpers set and read the
 * file's raw bytes, so each test can compare exactly what IniFile leaves on disk. The cases cover
 * lookup rules, defaults for absent or unreadable files, and in-place replacement of keys. They
 * also cover code-page, UTF-8 and UTF-16 files, line endings, and the refusal of values that would
 * break a line. On Unix, a process file-size limit simulates a full disk to show that a failed
 * write leaves the old file as it was, and further tests check that a rewrite keeps the file's
 * mode and group.
 */
#include "settings/IniFile.h"
#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#endif

using zelvaro::IniFile;

namespace {

// Each test gets its own QTemporaryDir, so no two tests share a settings file, and the folder is
// removed when the fixture is destroyed.
class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("INVSIG.INI")); }
    // Opening WriteOnly truncates, so each call replaces the whole file; the table-driven test
    // relies on this when it reuses the path for every case.
    void write(const QByteArray& bytes) const
    {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // Reads the bytes directly rather than through IniFile, so comparisons see line endings,
    // byte-order marks and code-page bytes exactly as stored.
    QByteArray contents() const
    {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, ReadsWithProfileSemantics)
{
    // Blanks around keys and values are trimmed ("host = PROD400 " reads as PROD400), and one
    // enclosing pair of quotes is stripped. Lines without '=' or with an empty key are passed over
    // without disturbing the keys after them.
    write("; comment\n"
          "[transfer]\n"
          "host = PROD400 \n"
          "HOST=SECOND\n"
          "line without equals\n"
          "=novalue\n"
          "Quoted=\"abc\"\n"
          "[Empty]\n"
          "[TRANSFER]\n"
          "DataLib=LATER\n"
          "[Other]\n"
          "Host=OTHER\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("Transfer", "Host", "d"), "PROD400"); // case-insensitive, first wins
    EXPECT_EQ(ini.readString("TRANSFER", "quoted", "d"), "abc");
    EXPECT_EQ(ini.readString("Transfer", "DataLib", "d"), "d"); // only the first section counts
    // A section header with no keys under it still gives the default.
    EXPECT_EQ(ini.readString("Empty", "Host", "d"), "d");
    EXPECT_EQ(ini.readString("Other", "Host", "d"), "OTHER");
    EXPECT_EQ(ini.readString("Missing", "Host", "d"), "d");
}

TEST_F(IniFileTest, AbsentEmptyAndGarbageFilesGiveDefaults)
{
    // The file does not exist yet; absent, empty and patterned-byte contents must all yield the
    // default without throwing.
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("Transfer", "Host", "def"), "def");
    write("");
    EXPECT_EQ(ini.readString("Transfer", "Host", "def"), "def");
    QByteArray garbage;
    // 37 shares no factor with 256, so each run of 256 bytes holds every byte value once (0, 37,
    // 74, 111, ... wrapping at 256), NULs and control bytes included.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 37) % 256));
    write(garbage);
    EXPECT_EQ(ini.readString("Transfer", "Host", "def"), "def");
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Characters)
{
    // The value is read shortened, not rejected: 5000 characters in, 2047 out.
    write("[S]\nK=" + QByteArray(5000, 'x') + "\n");
    EXPECT_EQ(IniFile(path()).readString("S", "K", {}).size(), 2047);
}

TEST_F(IniFileTest, WriteReplacesOneKeyInPlaceAndKeepsEverythingElse)
{
    // A CRLF file with a comment inside the section, a second spelling of the same key, and a
    // blank line before the next section.
    write("; settings\r\n[Transfer]\r\nHost=A\r\n; keep "
          "me\r\nhost=dup\r\nUser=U\r\n\r\n[Agrian]\r\nUserID=x\r\n");
    const IniFile ini(path());
    // Only the first matching line changes: it takes the key spelling of the call (HOST) and keeps
    // its CRLF, while the comment and the later host=dup line stay as they were.
    ini.writeString("transfer", "HOST", "B");
    // A new key in an existing section goes after that section's last key line, before the blank
    // line, and uses the file's CRLF ending.
    ini.writeString("Transfer", "Pwdv2", "1");
    // A section that is not in the file is appended at the end, header first.
    ini.writeString("CDMSFilter", "edName", "ABC");
    EXPECT_EQ(
        contents(),
        "; settings\r\n[Transfer]\r\nHOST=B\r\n; keep me\r\nhost=dup\r\nUser=U\r\nPwdv2=1\r\n\r\n"
        "[Agrian]\r\nUserID=x\r\n[CDMSFilter]\r\nedName=ABC\r\n");
}

TEST_F(IniFileTest, FirstWriteCreatesFileAndSection)
{
    // The sub folder does not exist; the first write must create it together with the file.
    const IniFile ini(m_dir.filePath(QStringLiteral("sub/INVSIG.INI")));
    ini.writeString("Transfer", "Host", "X");
    EXPECT_EQ(ini.readString("Transfer", "Host", {}), "X");
}

TEST_F(IniFileTest, FailedWriteNamesTheFile)
{
    write("[S]\nK=1\n");
    // A folder in place of the file cannot be replaced, even by root.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // mkpath makes a directory named INVSIG.INI inside blocked, so the path IniFile is given is a
    // folder.
    QDir().mkpath(blocked + QStringLiteral("/INVSIG.INI"));
    const IniFile ini(blocked + QStringLiteral("/INVSIG.INI"));
    try {
        ini.writeString("S", "K", "2");
        FAIL() << "no error";
    } catch (const zelvaro::SettingsError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("INVSIG.INI"))) << e.text().toStdString();
    }
}

#ifdef Q_OS_UNIX
} // namespace

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process may write files of at most `bytes` while it lives: a full
// disk, as writes see it, without root or a mount.
class FileSizeLimit {
public:
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise it back.
    // SIGXFSZ is ignored so that an oversized write fails with an error the code can report,
    // instead of the signal ending the test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit must be scoped around only the writes meant to fail; later file writes in the same
    // test need the old limit.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(IniFileTest, AFullDiskLeavesTheOldFileByteForByte)
{
    const QByteArray before = "[Transfer]\r\nHost=PROD400\r\n[Agrian]\r\nUser=a\r\n";
    write(before);
    const IniFile ini(path());
    {
        // The limit is 4 bytes above the current file, so the old size fits, but a rewrite that
        // adds a 200-character DataLib cannot.
        FileSizeLimit limit(before.size() + 4);
        try {
            ini.writeString("Transfer", "DataLib", QString(200, 'X'));
            ADD_FAILURE() << "the write did not fail";
        } catch (const zelvaro::SettingsError& e) {
            EXPECT_TRUE(e.text().startsWith("Unable to write to " + path() + ": "))
                << e.text().toStdString();
        }
    }
    // After the limit is lifted, the file holds its old bytes exactly, and no other file is left
    // in the folder.
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"INVSIG.INI"}));
}

TEST_F(IniFileTest, ByteOfTheAnsiCodePageStayAsTheyAre)
{
    // Latin-1 letters, a legacy password byte 0x8A and an undefined byte 0x81.
    const QByteArray before = "[Transfer]\nName=CAF\xc9\nPWD=\x8a\x81z\n";
    write(before);
    const IniFile ini(path());
    // Single bytes are read through the code page: 0xC9 reads as U+00C9, 0x8A as U+0160, and the
    // undefined 0x81 as U+0081.
    EXPECT_EQ(ini.readString("Transfer", "Name", ""), QString::fromUtf8("CAF\u00c9"));
    EXPECT_EQ(ini.readString("Transfer", "PWD", ""), QString::fromUtf8("\u0160\u0081z"));
    // A character the code page lacks is refused, not written "?".
    EXPECT_THROW(ini.writeString("Transfer", "Host", QString::fromUtf8("\u20ac\u4e2d")),
                 zelvaro::SettingsError);
    EXPECT_EQ(contents(), before);
    // The euro sign alone is stored as the single byte 0x80, in a new key line with the file's LF
    // ending.
    ini.writeString("Transfer", "Host", QString::fromUtf8("\u20ac"));
    EXPECT_EQ(contents(), QByteArray(before + "Host=\x80\n"));
}

TEST_F(IniFileTest, SeveralKeysGoInOneReplacement)
{
    write("[Transfer]\nPWD=old\n");
    const IniFile ini(path());
    {
        // The file is 19 bytes and the two-key result 28, over the 20-byte limit. Because both
        // keys go into one replacement, the failure leaves neither written, rather than PWD
        // changed without Pwdv2.
        FileSizeLimit limit(20);
        EXPECT_THROW(ini.writeStrings("Transfer", {{"PWD", "bmV3"}, {"Pwdv2", "1"}}),
                     zelvaro::SettingsError);
    }
    EXPECT_EQ(contents(), "[Transfer]\nPWD=old\n");
    ini.writeStrings("Transfer", {{"PWD", "bmV3"}, {"Pwdv2", "1"}});
    EXPECT_EQ(contents(), "[Transfer]\nPWD=bmV3\nPwdv2=1\n");
}

TEST_F(IniFileTest, ANewFileIsForTheGroupAndAReplacementKeepsModeAndGroup)
{
    const IniFile ini(path());
    // A file created by the first write gets mode 0660: read and write for owner and group,
    // nothing for others.
    ini.writeString("Transfer", "PWD", "c2VjcmV0");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    // Another group than ours: root may give any, others one of their own.
    gid_t other = getegid();
    if (geteuid() == 0) {
        other = 65534;
    } else {
        // Takes the last supplementary group that differs from the effective one; if there is
        // none, other stays the effective group and the group check passes trivially.
        gid_t groups[64];
        const int n = getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != getegid()) other = groups[i];
    }
    // An owner of uid_t(-1) leaves the owner as it is; only the group changes.
    ASSERT_EQ(chown(QFile::encodeName(path()).constData(), uid_t(-1), other), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path()).constData(), 0640), 0);
    // The rewrite must carry over the 0640 mode and the changed group instead of applying the
    // new-file defaults.
    ini.writeString("Transfer", "Host", "PROD400");
    ASSERT_EQ(stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_gid, other);
}

TEST_F(IniFileTest, AWritableFileInAFolderTheUserCannotWriteIsWrittenInPlace)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes any folder";
    write("[Transfer]\nHost=A\n");
    // With the folder at 0555, nothing new can be created beside INVSIG.INI, but the file itself
    // stays writable, so the value has to be written into the existing file.
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0555), 0);
    IniFile(path()).writeString("Transfer", "Host", "B");
    // Write permission is restored before the check, so QTemporaryDir can remove the folder.
    chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    EXPECT_EQ(contents(), "[Transfer]\nHost=B\n");
}
#endif

#ifdef Q_OS_WIN
// On Windows the file holding the password gets a protected access list:
// none of the entries %ProgramData% gives all users, its owner keeps it.
TEST_F(IniFileTest, TheFileIsKeptFromUsersOutsideTheHomesGroup)
{
    const IniFile ini(path());
    ini.writeString("Transfer", "PWD", "c2VjcmV0");
    ini.writeString("Transfer", "Host", "PROD400"); // a replacement keeps it so
    const std::wstring file = QDir::toNativeSeparators(path()).toStdWString();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // A failed query or a null list leaves no access list to inspect.
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS ||
        !dacl)
        GTEST_SKIP() << "this system (Wine) keeps no access list for files";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    // Only a protected list, one that takes no entries from the folder, is checked.
    if (!(control & SE_DACL_PROTECTED)) {
        LocalFree(sd);
        GTEST_SKIP() << "this system (Wine) does not keep an access list set on a file: the "
                        "file's list cannot be checked here";
    }
    ACL_SIZE_INFORMATION size{};
    ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
    bool owner = false;
    // Every entry is checked: none may name the world, built-in users, authenticated users or
    // interactive SIDs. At least one must allow GENERIC_ALL or FILE_ALL_ACCESS.
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        for (WELL_KNOWN_SID_TYPE everyone :
             {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid, WinInteractiveSid})
            EXPECT_FALSE(IsWellKnownSid(sid, everyone)) << "an entry for all users";
        owner = owner || (static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                          (static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask & GENERIC_ALL ||
                           static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask & FILE_ALL_ACCESS));
    }
    EXPECT_TRUE(owner);
    LocalFree(sd);
}
#endif

// The rules a Windows reader of the same file keeps: each case writes keys
// into a file, reads them back, and compares the file's bytes.
TEST_F(IniFileTest, ValuesRoundTripAndTheFileKeepsItsEncodingAndEndings)
{
    // Builds a UTF-16 file: the FF FE byte-order mark, then the string's code units copied two
    // bytes each.
    auto utf16 = [](const QString& text) {
        return QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    // For example, B="pw" is stored as B=""pw"": a reader strips one outer pair of quotes, so the
    // extra pair brings the value back unchanged. Values with leading or trailing blanks or tabs
    // are wrapped the same way, while plain stays bare.
    const struct {
        const char* name;
        QByteArray before;
        std::vector<std::pair<const char*, QString>> writes; // [T] key, value
        std::vector<std::pair<const char*, QString>> reads;  // [T] key, value read
        QByteArray after;
    } cases[] = {
        {"values a reader would change get one more pair of quotes",
         "[T]\n",
         {{"A", "'secret'"}, {"B", "\"pw\""}, {"C", "  pw  "}, {"D", "\tx"}, {"E", "plain"}},
         {{"A", "'secret'"}, {"B", "\"pw\""}, {"C", "  pw  "}, {"D", "\tx"}, {"E", "plain"}},
         "[T]\nA=\"'secret'\"\nB=\"\"pw\"\"\nC=\"  pw  \"\nD=\"\tx\"\nE=plain\n"},
        {"a lone CR ends a line; each line keeps its own ending",
         "[T]\r\nA=1\rB=2\nC=3",
         {{"B", "two"}, {"D", "4"}},
         {{"A", "1"}, {"B", "two"}, {"C", "3"}, {"D", "4"}},
         "[T]\r\nA=1\rB=two\nC=3\r\nD=4\r\n"},
        {"only blanks and tabs are trimmed; 0xA0 is data",
         "[T]\n K \t=\t\xA0v\xA0 \n",
         {},
         {{"K", QString::fromUtf8("\u00a0v\u00a0")}},
         "[T]\n K \t=\t\xA0v\xA0 \n"},
        {"a Ctrl-Z at the end is ignored and kept",
         "[T]\nA=1\n\x1A",
         {{"B", "2"}},
         {{"A", "1"}, {"B", "2"}},
         "[T]\nA=1\nB=2\n\x1A"},
        {"a UTF-8 byte-order mark: read and written as UTF-8",
         "\xEF\xBB\xBF[T]\nA=\xC3\xA9\n",
         {{"B", QString::fromUtf8("\u0142")}},
         {{"A", QString::fromUtf8("\u00e9")}, {"B", QString::fromUtf8("\u0142")}},
         "\xEF\xBB\xBF[T]\nA=\xC3\xA9\nB=\xC5\x82\n"},
        {"UTF-16LE (\"Unicode\"): read and written as UTF-16LE",
         utf16("[T]\r\nA=x\r\n"),
         {{"B", QString::fromUtf8("\u20ac\u0142")}},
         {{"A", "x"}, {"B", QString::fromUtf8("\u20ac\u0142")}},
         utf16(QString::fromUtf8("[T]\r\nA=x\r\nB=\u20ac\u0142\r\n"))},
    };
    // write truncates, so each case starts from its own before bytes, and a fresh IniFile is made
    // for each case.
    for (const auto& c : cases) {
        write(c.before);
        const IniFile ini(path());
        for (const auto& [key, value] : c.writes)
            ini.writeString("T", key, value);
        for (const auto& [key, value] : c.reads)
            EXPECT_EQ(ini.readString("T", key, "?"), value) << c.name << " " << key;
        EXPECT_EQ(contents(), c.after) << c.name;
    }
}

TEST_F(IniFileTest, ALineBreakInAValueIsRefusedAndNothingWritten)
{
    write("[Transfer]\nHost=S400\n");
    const IniFile ini(path());
    // Each value holds an LF, a CR or both; written as is, the text after the break would become
    // its own line, such as a DataLib key.
    for (const char* value : {"AS\nDataLib=EVIL", "AS\rX", "AS\r\n"}) {
        try {
            ini.writeString("Transfer", "Host", value);
            ADD_FAILURE() << "written: " << value;
        } catch (const zelvaro::SettingsError& e) {
            // The error names the section and key as Transfer/Host.
            EXPECT_TRUE(e.text().contains("Transfer/Host")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(contents(), "[Transfer]\nHost=S400\n");
    // No DataLib key got into the file by way of a refused value.
    EXPECT_EQ(ini.readString("Transfer", "DataLib", "none"), "none");
}

} // namespace
