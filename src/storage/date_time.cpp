/*
 * Turns moments into the fixed "yyyy-MM-dd HH:mm:ss" local-time text and reads back only texts of
 * exactly that shape. Parsing checks the shape first, then lets Qt's parser reject impossible
 * dates such as a thirteenth month.
 */
#include "storage/date_time.h"

namespace zelt::storage {
namespace {

const QString &format()
{
    static const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return pattern;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString sqlDateTime(const QDateTime &moment)
{
    // Converting to local time first makes texts from UTC moments order correctly beside local
    // ones.
    return moment.toLocalTime().toString(format());
}

QString sqlDateTimeNow()
{
    return sqlDateTime(QDateTime::currentDateTime());
}

bool hasSqlDateTimeShape(const QString &text)
{
    // Each 'd' marks a digit position and every other character must match literally; a
    // single-digit month gives 18 characters and fails the length test.
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != qsizetype(sizeof(shape) - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool ok = shape[i] == 'd' ? isDigit(text.at(i)) : text.at(i) == QLatin1Char(shape[i]);
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QDateTime> parseSqlDateTime(const QString &text)
{
    // Qt's parser accepts single-digit fields in places; insist on the one shape we write.
    if (!hasSqlDateTimeShape(text))
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, format());
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

} // namespace zelt::storage
