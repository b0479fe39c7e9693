/*
 * The concrete background object the window builds. Its constructor creates the start page's
 * statistics, the mail engines' wiring and the data-exchange wiring, and hands each of them this
 * object. The base class's accessors return them. The members' events reach the Q_INVOKABLE
 * handlers by name. The implemented handlers forward to the statistics or to a wiring. The empty
 * ones return at once, and the two SendProgress stubs answer false.
 */
#pragma once

#include "ui/main/background_members.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace zelt::ui {

// The background object the window builds: it owns the engines' wirings and the start page's statistics,
// and holds the handlers of the members' events, bound by name (each does nothing until its engine fills
// it in).
class BackgroundHandlers final : public WMainBackground
{
    Q_OBJECT

public:
    // Builds the three owned objects in their declaration order. Each receives this object as its
    // WMainBackground, so none of them may reach the accessors before the constructor has
    // finished.
    explicit BackgroundHandlers(MainWindowParts &window);
    // Waits for every thread still running before the handlers' owners go.
    ~BackgroundHandlers() override;

    // The three accessors return the owned objects, which are never null once the constructor has
    // returned.
    HomeScreenStatistics &homeScreenStatistics() const override { return *m_homeScreenStatistics; }
    EngineWiring &engines() const override { return *m_engines; }
    DataExchangeWiring &dataExchange() const override { return *m_dataExchange; }

    Q_INVOKABLE void ThreadDataImport_Run();
    Q_INVOKABLE void ThreadDataExport_Run();
    Q_INVOKABLE void TimerThreadDataExchange_Action();
    Q_INVOKABLE void ThreadSendMailing_Run() {}
    Q_INVOKABLE void ThreadHomeScreenStatistics_Run();
    Q_INVOKABLE void TimerThreadHomeScreenStatistics_Action();
    Q_INVOKABLE void TimerThreadRemoteManagement_Action();
    Q_INVOKABLE void ThreadRemoteManagement_Run();
    Q_INVOKABLE void TimerThreadSendMailing_Action();
    Q_INVOKABLE void TimerThreadHomeScreenStatus_Action();
    Q_INVOKABLE void SocketSendMailing_ConnectionEstablished(const QString &) {}
    Q_INVOKABLE void SocketSendMailing_Error() {}
    Q_INVOKABLE void SocketSendMailing_MailSent() {}
    Q_INVOKABLE void SocketSendMailing_MessageSent(const zelt::platform::mail::SmtpMessage &) {}
    Q_INVOKABLE void SocketSendMailing_ServerError(int, const QString &,
                                                   const zelt::platform::mail::SmtpMessage &)
    {}
    // Both SendProgress stubs answer false, the same answer MailConnection::SendProgress gives
    // when no handler is bound.
    Q_INVOKABLE bool SocketSendMailing_SendProgress(int, int) { return false; }
    Q_INVOKABLE void SocketReceiveMailsRemoteManagement_LoginSuccessful() {}
    Q_INVOKABLE void SocketReceiveMailsRemoteManagement_MessageCount(int) {}
    Q_INVOKABLE void SocketReceiveMailsRemoteManagement_TopLinesRetrieved(int, const QByteArray &) {}
    Q_INVOKABLE void SocketReceiveMailsRemoteManagement_ServerError(int, const QString &, int) {}
    Q_INVOKABLE void SocketReceiveMailsRemoteManagement_Disconnected() {}
    Q_INVOKABLE void SocketSendMailsRemoteManagement_ConnectionEstablished(const QString &) {}
    Q_INVOKABLE void SocketSendMailsRemoteManagement_Error() {}
    Q_INVOKABLE void SocketSendMailsRemoteManagement_MailSent() {}
    Q_INVOKABLE bool SocketSendMailsRemoteManagement_SendProgress(int, int) { return false; }
    Q_INVOKABLE void SocketSendMailsRemoteManagement_ServerError(int, const QString &,
                                                                 const zelt::platform::mail::SmtpMessage &)
    {}
    Q_INVOKABLE void SocketSendMailsRemoteManagement_MessageSent(const zelt::platform::mail::SmtpMessage &) {}
    Q_INVOKABLE void TimerThreadRemoteManagementScheduler_Action();

private:
    // Destroyed in reverse order: the data-exchange wiring goes first and clears its registry stop
    // request, then the engines, then the statistics. The destructor body has already cancelled
    // the remote-management run and waited for every thread.
    std::unique_ptr<HomeScreenStatistics> m_homeScreenStatistics;
    std::unique_ptr<EngineWiring> m_engines;
    std::unique_ptr<DataExchangeWiring> m_dataExchange;
};

} // namespace zelt::ui
