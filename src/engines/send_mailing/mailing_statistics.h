#pragma once

#include <QString>

namespace zelt::platform {
class SharedDictionary;
}

namespace Mails {

// The mailing progress text of a run: "Mailing:" with the subject (at most 50 characters, then "...")
// and the estimated size in KB or MB, an empty line, the number of recipients with the elapsed time
// (minutes:seconds since "StartTime"), the accepted and the refused messages, and for a resumed mailing
// that left recipients out because they are no longer subscribed a line saying how many; lines joined by
// "\n", no line end after the last. The empty text when "Status" is 0 or missing. Reads the dictionary and
// the tick count only; a counter that is missing reads 0.
QString GetStatisticsMailing(const zelt::platform::SharedDictionary &communication);

// The elapsed-time text of a span of ticks: minutes without leading zeros, ":", seconds with two
// digits ("0:05", "1:05", "60:00").
QString elapsedTimeText(qint64 ticks);

// The size part of the first line: bytes / 1024 as "0.00 KB", or / 1048576 as "0.00 MB" from 1048576 on.
QString mailingSizeText(quint64 bytes);

} // namespace Mails
