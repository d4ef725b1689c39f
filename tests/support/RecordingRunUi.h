/*
 * Implements RunUi for tests by appending each window request to events or statuses as a short
 * tag. It keeps a busy flag that timers can read during a run and answers prompts through a
 * ScriptedPrompter. It can also simulate pressing Cancel after a set number of checks.
 */
#pragma once

#include "common/RunUi.h"
#include "support/ScriptedPrompter.h"

#include <QStringList>

namespace zelvaro::test {

// Records what a run asks of the window.
class RecordingRunUi : public RunUi {
public:
    Prompter& prompter() override { return prompts; }
    void beginBusy() override
    {
        events << "beginBusy";
        busy = true;
    }
    void endBusy() override
    {
        events << "endBusy";
        busy = false;
    }
    void setStatus(const QString& text) override { statuses << text; }
    void setUpdateEnabled(bool enabled) override
    {
        events << (enabled ? "update-on" : "update-off");
    }
    bool agrianMode() const override { return agrian; }
    void setTabsEnabled(bool enabled) override { events << (enabled ? "tabs-on" : "tabs-off"); }
    void openProgress(const QString& caption, int maximum) override
    {
        events << "progress:" + caption + ":" + QString::number(maximum);
    }
    void closeProgress() override { events << "progress-closed"; }
    void allowCancel() override { events << "cancel-offered"; }
    // Cancel is pressed after `cancelAfter` looks (never when negative).
    bool cancelRequested() override { return cancelAfter >= 0 && ++cancelLooks > cancelAfter; }
    void reconnect() override { events << "reconnect"; }
    void stopUnattendedRun() override { events << "unattended-off"; }

    ScriptedPrompter prompts;
    QStringList events;
    QStringList statuses;
    // Set only between beginBusy and endBusy, so a timer that fires during a run can read it.
    bool busy = false;
    bool agrian = false;
    int cancelAfter = -1;
    int cancelLooks = 0;
};

} // namespace zelvaro::test
