#include "sources/cdms/CdmsUpdateProgram.h"

#include "common/Processes.h"
#include "common/Prompter.h"
#include "common/RunUi.h"
#include "sources/cdms/CdmsComponents.h"
#include "sources/cdms/CdmsDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace zelvaro {

QString CdmsUpdateProgram::defaultPath()
{
    const QString env = qEnvironmentVariable("CDMS_UPDATE_PROGRAM");
    if (!env.isEmpty()) return env;
        // As designed, unless INVSIG.INI [CDMS] UpdateProgram names another.
#ifdef Q_OS_WIN
    return CdmsSettings::updateProgram(QStringLiteral("c:\\ACS\\CdUpExec.exe"));
#else
    return CdmsSettings::updateProgram(
        QDir(CdmsDataSet::defaultFolder()).filePath(QStringLiteral("CdUpExec")));
#endif
}

void CdmsUpdateProgram::run(RunUi& ui, const std::function<bool()>& shuttingDown)
{
    ui.beginBusy();
    // Started on its own: when the application closes during the wait, the
    // update program goes on with its work instead of being killed.
    QString why;
    const std::unique_ptr<StartedProgram> program = StartedProgram::start(m_path, &why);
    if (!program) {
        // What failed and where: the administrator's next step.
        ui.prompter().failure(QStringLiteral("Error starting CDMS Update!\n%1: %2")
                                  .arg(QDir::toNativeSeparators(m_path), why));
        ui.endBusy();
        return;
    }
    // The window keeps painting and answering while the program runs.
    while (program->running() && !(shuttingDown && shuttingDown())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    ui.prompter().message(QStringLiteral("CDMS Update Processed"));
    ui.endBusy();
}

QString helpPageAddress()
{
    return QStringLiteral("https://help.zelvaro.com/hazmat-interface");
}

} // namespace zelvaro
