#include "storage/identifier.h"

#include "storage/date_time.h"

#include <QMutex>
#include <QMutexLocker>

#include <random>
#include <unordered_set>

namespace zelt::storage {
namespace {

constexpr quint32 kLowest = 10000000;
constexpr quint32 kHighest = 99999999;

struct IdentifierSource
{
    QMutex mutex;
    std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<quint32> digits{kLowest, kHighest};
    // The numbers already given out for the date text in `second`; an identifier repeats only when both
    // its date text and its number do, so these are all that must be avoided.
    QString second;
    std::unordered_set<quint32> issued;
};

IdentifierSource &source()
{
    static IdentifierSource instance;
    return instance;
}

} // namespace

QString createIdentifier()
{
    return createIdentifier(QDateTime::currentDateTime());
}

QString createIdentifier(const QDateTime &moment)
{
    const QString date = sqlDateTime(moment);
    IdentifierSource &s = source();
    QMutexLocker lock(&s.mutex);
    if (date != s.second) {
        s.second = date;
        s.issued.clear();
    }
    quint32 number = s.digits(s.generator);
    while (!s.issued.insert(number).second)
        number = s.digits(s.generator);
    return date + QStringLiteral(" ... ") + QString::number(number);
}

} // namespace zelt::storage
