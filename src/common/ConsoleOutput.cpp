#include "common/ConsoleOutput.h"

#include "common/RunLog.h"

#include <QDateTime>

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace zelvaro::console {

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<Stream, QString>> texts;
    bool writing = false; // the thread holds a text it has not finished
    bool started = false;
};

Queue& queue()
{
    static Queue* q = new Queue; // outlives every static destructor: the thread may still run
    return *q;
}

// The log every printed line also goes to (--log), once opened.
struct Log {
    std::mutex mutex;
    RunLog file;
    bool open = false;
};

Log& log()
{
    static Log* l = new Log; // written by the writer thread, which may outlive statics
    return *l;
}

void writeToLog(const QString& text)
{
    Log& l = log();
    const std::lock_guard<std::mutex> lock(l.mutex);
    if (l.open) l.file.write(text, QDateTime::currentDateTime());
}

FILE* fileOf(Stream s)
{
    return s == Stream::Out ? stdout : stderr;
}

// Writes one text where it goes, blocking while the reader does not read.
void writeNow(Stream stream, const QString& text)
{
    writeToLog(text);
    FILE* f = fileOf(stream);
#ifdef Q_OS_WIN
    const HANDLE h = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode)) {
        // A console shows what it is given in UTF-16, in any code page.
        fflush(f);
        const wchar_t* p = reinterpret_cast<const wchar_t*>(text.utf16());
        DWORD left = DWORD(text.size());
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(h, p, qMin<DWORD>(left, 8192), &written, nullptr) || written == 0)
                return;
            p += written;
            left -= written;
        }
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    fflush(f);
}

void writerLoop()
{
    Queue& q = queue();
    for (;;) {
        std::pair<Stream, QString> next;
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            q.changed.wait(lock, [&] { return !q.texts.empty(); });
            next = std::move(q.texts.front());
            q.texts.pop_front();
            q.writing = true;
        }
        writeNow(next.first, next.second);
        {
            const std::lock_guard<std::mutex> lock(q.mutex);
            q.writing = false;
        }
        q.changed.notify_all();
    }
}

} // namespace

void print(Stream stream, const QString& text)
{
    Queue& q = queue();
    {
        const std::lock_guard<std::mutex> lock(q.mutex);
        if (q.started) {
            q.texts.emplace_back(stream, text);
            q.changed.notify_all();
            return;
        }
    }
    writeNow(stream, text);
}

bool logTo(const QString& path, QString* error)
{
    Log& l = log();
    {
        const std::lock_guard<std::mutex> lock(l.mutex);
        l.open = false;
    }
    // Opened without the lock held: opening may itself report through Qt's
    // message handler, which prints, and printing takes the lock.
    const bool opened = l.file.open(path, QDateTime::currentDateTime(), error);
    const std::lock_guard<std::mutex> lock(l.mutex);
    l.open = opened;
    return opened;
}

void startWriter()
{
    Queue& q = queue();
    const std::lock_guard<std::mutex> lock(q.mutex);
    if (q.started) return;
    q.started = true;
    // Detached: a thread blocked on a reader that never reads must not keep
    // the process from ending.
    std::thread(writerLoop).detach();
}

bool drain(int timeoutMs, const std::function<bool()>& stop)
{
    Queue& q = queue();
    QElapsedTimer clock;
    clock.start();
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        if (q.texts.empty() && !q.writing) return true;
        if (clock.elapsed() >= timeoutMs || (stop && stop())) return false;
        q.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
}

} // namespace zelvaro::console
