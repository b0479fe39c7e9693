/*
 * Polls the condition on the calling thread every five milliseconds and processes no events. The
 * condition is checked before the deadline, so a limit of 0 still tests it once.
 */
#include "waiting.h"

#include <QDeadlineTimer>
#include <QThread>

namespace zelt::test {

bool waitUntil(const std::function<bool()> &condition, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace zelt::test
