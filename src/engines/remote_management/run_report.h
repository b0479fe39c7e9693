#pragma once

#include "engines/delivery_outcome.h"

#include <QString>
#include <QVariantMap>

namespace zelt::platform {
class SharedDictionary;
}

namespace Mails {

// The run report of a remote-management run, built afresh from its run record at every call: before
// the mailbox was counted ("InboxTotalMessages" absent) only the retrieving sentence, without a line
// end, and no section is touched; afterwards four sections, each stored under "StatisticsPart1" to
// "StatisticsPart4" of the run record: the mailbox and command counters, the scheduled-mailing search
// (by ScheduledRedidazaStatus of the configuration), the replies to command mails and the scheduled
// mailing being delivered (or, once the run is complete, the count of its scheduled mailings); the last
// says how many recipients were left out because they are no longer subscribed, when any were. Each
// non-empty section is followed by two line ends; empty ones leave no trace. The values are read from
// one snapshot, so a report shows one moment of the run.
QString GetStatisticsRemoteManagement(zelt::platform::SharedDictionary &run);

// How the deliveries of a run ended, from a snapshot of its run record: not delivered when the server
// refused every reply, or every recipient of one of its scheduled mailings; partly when it refused some
// replies or recipients; else delivered.
zelt::engines::DeliveryResult RemoteManagementDeliveryResult(const QVariantMap &values);

} // namespace Mails
