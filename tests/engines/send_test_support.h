#pragma once

#include "engines/progress_view.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "engines/send_mailing/send_poller.h"
#include "waiting.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace zelt::test {

// A mailing to the list "News" in English, as most delivery tests send it.
inline engines::send_mailing::NewMailing newsMailing(const QString &subject, const QString &text = QString())
{
    engines::send_mailing::NewMailing mailing;
    mailing.subject = subject;
    mailing.messageBodyText = text;
    mailing.targetList = QStringLiteral("News");
    mailing.language = QStringLiteral("English");
    return mailing;
}

// A progress window that remembers what the poller last showed.
class RecordingView : public engines::ProgressView
{
public:
    void setStatusText(const QString &text) override { statusText = text; }
    void setStatusColor(engines::RgbColor color) override { statusColor = color; }
    void setInformationText(const QString &text) override { information = text; }
    void setBarMaximum(int maximum) override { barMaximum = maximum; }
    void setBarValue(int value) override { barValue = value; }
    void setButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void setButtonCaption(const QString &caption) override { buttonCaption = caption; }

    QString statusText;
    engines::RgbColor statusColor{22, 62, 255};
    QString information;
    int barMaximum = 100;
    int barValue = 0;
    bool buttonEnabled = true;
    QString buttonCaption = QStringLiteral("Cancel");
};

// A send engine with its poller, its view and hooks that record what the poller asked of the main window.
struct SendHarness
{
    explicit SendHarness(engines::send_mailing::SendWorkerOptions options = {})
        : engine(std::move(options)), poller(engine, hooks())
    {}

    engines::send_mailing::SendMailingPollerHooks hooks()
    {
        engines::send_mailing::SendMailingPollerHooks h;
        h.view = [this] { return &view; };
        h.restartTimer = [this] { calls.append(QStringLiteral("restartTimer")); };
        h.disableTimer = [this] { calls.append(QStringLiteral("disableTimer")); };
        h.clearMailingPage = [this] { calls.append(QStringLiteral("clearMailingPage")); };
        h.refreshLists = [this] { calls.append(QStringLiteral("refreshLists")); };
        h.startPageStatistics = [this] { calls.append(QStringLiteral("startPageStatistics")); };
        return h;
    }

    // Waits for the worker (up to timeoutMs), then lets the poller finish the run; true when it did.
    bool finish(int timeoutMs = 60000)
    {
        if (!engine.waitForWorker(timeoutMs))
            return false;
        for (int tick = 0; tick < 3 && !engine.currentRun()->isFinished(); ++tick)
            poller.tick();
        return engine.currentRun()->isFinished();
    }

    qint64 value(const QString &key) const { return engine.ThreadSendMailingCommunication()->integer(key); }

    RecordingView view;
    QStringList calls;
    engines::send_mailing::SendMailingEngine engine;
    engines::send_mailing::SendMailingPoller poller;
};

} // namespace zelt::test
