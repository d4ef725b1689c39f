/*
 * Writes each prompt as plain text to the stream chosen at construction, through console::print.
 * failure and report set the flag that failed() returns. confirm answers No to every question, and
 * showTable returns -1, so a caller never gets a yes or a chosen row.
 */
#include "common/BatchPrompter.h"

#include "common/ConsoleOutput.h"

namespace zelvaro {

void BatchPrompter::print(const QString& text)
{
    // Only stderr is sent to the error stream; stdout or any other FILE pointer prints as standard
    // output.
    console::print(m_stream == stderr ? console::Stream::Err : console::Stream::Out, text);
}

void BatchPrompter::message(const QString& text)
{
    print(text + QLatin1Char('\n'));
}

void BatchPrompter::failure(const QString& text)
{
    m_failed = true;
    message(text);
}

void BatchPrompter::detail(const QString& text)
{
    print(QStringLiteral("  ") + text + QLatin1Char('\n'));
}

bool BatchPrompter::confirm(const QString& text, bool yesIsDefault)
{
    Q_UNUSED(yesIsDefault);
    // The answer is printed after the question, so the log shows what was decided; the default is
    // ignored.
    message(text + QStringLiteral(" [No]"));
    return false;
}

void BatchPrompter::report(const ErrorReport& report)
{
    m_failed = true;
    // The help context and description come first. The return code and messages follow only when
    // the report came from a call.
    QString out = QStringLiteral("Error Information\n") + errorHelpContextText(report) +
                  QLatin1Char('\n') + errorDescriptionText(report) + QLatin1Char('\n');
    if (report.hasCallInfo) {
        out += returnCodeText(report.returnCode) + QStringLiteral("\nClient Access Messages:\n");
        for (const QString& m : report.messages)
            out += QStringLiteral("  ") + m + QLatin1Char('\n');
    }
    print(out);
}

int BatchPrompter::showTable(const QString& title, const QStringList& headers,
                             const std::vector<QStringList>& rows, const QString& openCaption)
{
    Q_UNUSED(openCaption); // nobody to choose a row
    QString out = title + QLatin1Char('\n') + headers.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList& row : rows)
        out += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    print(out);
    return -1;
}

} // namespace zelvaro
