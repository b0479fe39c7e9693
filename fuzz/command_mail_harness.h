#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace zelt::platform {
class SharedDictionary;
}
namespace zelt::storage {
class DatabaseSet;
}

// One raw mail through everything the remote-management engine does with it before a task: reading,
// subject decoding, sender cleanup, classification, the branch of its kind and the checks. Shared by
// the fuzzer and by the ordinary tests that replay what the fuzzer kept.
namespace zelt::fuzz {

// Feeds raw through the command-mail recognition with a fresh data dictionary and fresh counters in
// run, on databases. Returns what is wrong with the outcome (a missing key, a counter raised twice, a
// database error), or the empty text when the outcome keeps every rule. The command-mail data go to
// *data when given.
QString feedRawMail(const QByteArray &raw, storage::DatabaseSet &databases, platform::SharedDictionary &run,
                    QVariantMap *data = nullptr);

} // namespace zelt::fuzz
