#pragma once

#include <QString>
#include <functional>

// The program's text for standard output and standard error. Once the
// writer is started (the batch run), a thread of its own writes it: whoever
// prints never waits on a reader, so output nobody reads (a pipe nobody
// drains) never holds a run, its lock or its record. Before that (the
// window, the command-line listings, tests) text is written at once.
// A console is written in UTF-16 on Windows (WriteConsoleW: every
// character as it is, whatever the console's code page); files and pipes
// get UTF-8 everywhere.
namespace zelvaro::console {

enum class Stream { Out, Err };

// Appends `text` (a line break is not added) to the stream.
void print(Stream stream, const QString& text);
inline void printLine(Stream stream, const QString& text)
{
    print(stream, text + QLatin1Char('\n'));
}

// From now on every text printed to either stream also goes to the log at
// `path` (RunLog: stamped lines, trimmed when opened). False with the
// reason when it cannot be opened.
bool logTo(const QString& path, QString* error);

// From now on a thread writes what is printed.
void startWriter();
// Waits until everything printed has been written, at most `timeoutMs`,
// and not after `stop` says so (checked every 50 ms). False when text was
// left unwritten (the reader is gone or stalled): the caller may end the
// process without it.
bool drain(int timeoutMs, const std::function<bool()>& stop = {});

} // namespace zelvaro::console
