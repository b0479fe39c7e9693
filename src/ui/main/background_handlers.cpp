#include "ui/main/background_handlers.h"

#include "ui/main/data_exchange_wiring.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/start_page.h"

namespace zelt::ui {

BackgroundHandlers::BackgroundHandlers(MainWindowParts &window)
    : WMainBackground(window), m_homeScreenStatistics(std::make_unique<HomeScreenStatistics>(*this)),
      m_engines(std::make_unique<EngineWiring>(*this)),
      m_dataExchange(std::make_unique<DataExchangeWiring>(*this))
{}

BackgroundHandlers::~BackgroundHandlers()
{
    // A remote-management run goes on the thread ThreadRemoteManagement and calls into its engine: the
    // run is stopped and its thread ended before the engines go.
    m_engines->remoteManagementEngine().Cancel();
    waitForThreads();
}

// ---- The start page's members

void BackgroundHandlers::ThreadHomeScreenStatistics_Run()
{
    m_homeScreenStatistics->run();
}

void BackgroundHandlers::TimerThreadHomeScreenStatistics_Action()
{
    m_homeScreenStatistics->tick();
}

void BackgroundHandlers::TimerThreadHomeScreenStatus_Action()
{
    updateActivityLine(window());
}

// ---- The mail engines' members

void BackgroundHandlers::TimerThreadSendMailing_Action()
{
    m_engines->TimerThreadSendMailing_Action();
}

void BackgroundHandlers::TimerThreadRemoteManagement_Action()
{
    m_engines->TimerThreadRemoteManagement_Action();
}

void BackgroundHandlers::ThreadRemoteManagement_Run()
{
    m_engines->ThreadRemoteManagement_Run();
}

void BackgroundHandlers::TimerThreadRemoteManagementScheduler_Action()
{
    m_engines->TimerThreadRemoteManagementScheduler_Action();
}

// ---- The data-exchange engine's members

void BackgroundHandlers::ThreadDataImport_Run()
{
    m_dataExchange->ThreadDataImport_Run();
}

void BackgroundHandlers::ThreadDataExport_Run()
{
    m_dataExchange->ThreadDataExport_Run();
}

void BackgroundHandlers::TimerThreadDataExchange_Action()
{
    m_dataExchange->TimerThreadDataExchange_Action();
}

} // namespace zelt::ui
