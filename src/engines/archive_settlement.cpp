#include "engines/archive_settlement.h"

#include "engines/engine_registry.h"
#include "mail/deliverability.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"

namespace zelt::engines {
namespace {

const QString kActive = QStringLiteral("ACTIVE");
const QString kPaused = QStringLiteral("PAUSED");

// How long a later try waits for another program to let go of a file: the owner is waiting for the page.
constexpr int kBriefBusyTimeoutMs = 200;

// Sets a connection's busy time-out for the life of the object.
class BusyTimeout
{
public:
    BusyTimeout(sql::Connection &connection, int milliseconds)
        : m_connection(connection), m_before(connection.busyTimeout())
    {
        m_connection.setBusyTimeout(milliseconds);
    }
    ~BusyTimeout() { m_connection.setBusyTimeout(m_before); }
    BusyTimeout(const BusyTimeout &) = delete;
    BusyTimeout &operator=(const BusyTimeout &) = delete;

private:
    sql::Connection &m_connection;
    const int m_before;
};

bool settle(sql::Connection &archive, sql::Connection &profiles, bool show)
{
    EngineRegistry &registry = EngineRegistry::instance();
    const UnsettledMailings unsettled = registry.unsettledMailings();
    Databases::ArchiveClearance clearance;
    clearance.running = registry.mailingsBeingSent();
    QStringList ended;
    for (auto it = unsettled.endings.cbegin(); it != unsettled.endings.cend(); ++it) {
        clearance.endings.insert(it.key(), it.value().state);
        ended.append(it.key());
    }
    // The answers of a run that ended unsettled may still wait in the journal: its row takes them first.
    if (!Databases::MailArchiveStateClearance(archive, clearance, unsettled.isEmpty() ? nullptr : &profiles,
                                              show)) {
        registry.keepArchiveClearance();
        return false;
    }
    // A row still sent by an engine was left alone: its ending stays until that run has ended.
    ended.removeIf(
        [&clearance](const QString &identifier) { return clearance.running.contains(identifier); });
    registry.mailingsSettled(ended, true);
    return true;
}

} // namespace

ShownMailing shownMailing(const QString &identifier, const QString &state, const QString &total,
                          const QString &sent)
{
    const EngineRegistry &registry = EngineRegistry::instance();
    if (state.compare(kActive, Qt::CaseInsensitive) != 0 || registry.mailingsBeingSent().contains(identifier))
        return {state, total, sent};
    const MailingEnding ending = registry.unsettledMailings().endings.value(identifier, {kPaused, -1, -1});
    return {ending.state, ending.total < 0 ? total : QString::number(ending.total),
            ending.sent < 0 ? sent : QString::number(ending.sent)};
}

void keepArchivedMailingEnding(sql::Connection &archive, const QString &identifier, const QString &state)
{
    MailingEnding ending{state};
    if (const std::optional<storage::FoldedCounts> counts = storage::foldedCounts(archive, identifier)) {
        ending.total = counts->total;
        ending.sent = counts->sent;
    }
    EngineRegistry::instance().keepMailingEnding(identifier, ending);
}

bool endArchivedMailing(sql::Connection &archive, const QString &identifier, const QString &state)
{
    if (Mails::RefreshStatsMailArchive(archive, identifier, state)) {
        // An ending an earlier run of the mailing kept is outdated now.
        EngineRegistry::instance().mailingsSettled({identifier}, false);
        return true;
    }
    keepArchivedMailingEnding(archive, identifier, state);
    return false;
}

bool archivedMailingsUnsettled()
{
    return !EngineRegistry::instance().unsettledMailings().isEmpty();
}

bool settleArchivedMailings(sql::Connection &archive, sql::Connection &profiles)
{
    return settle(archive, profiles, true);
}

bool retryArchivedMailings(sql::Connection &archive, sql::Connection &profiles)
{
    if (!archivedMailingsUnsettled())
        return true;
    const BusyTimeout briefArchive(archive, kBriefBusyTimeoutMs);
    const BusyTimeout briefProfiles(profiles, kBriefBusyTimeoutMs);
    return settle(archive, profiles, false);
}

} // namespace zelt::engines
