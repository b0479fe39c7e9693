/*
 * Builds the progress text of a mailing run from its hand-over dictionary, with helpers that
 * shorten the subject and format the estimated size and the elapsed time. GetStatisticsMailing
 * works on one snapshot, so every value in the text comes from the same moment.
 */
#include "engines/send_mailing/mailing_statistics.h"

#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/shared_dictionary.h"
#include "platform/ticks.h"
#include "texts/say_threads.h"

namespace Mails {

using namespace zelt::engines::send_mailing;

namespace {

constexpr qsizetype kSubjectCharacters = 50;

// The subject part of the first line; characters are counted, not bytes or UTF-16 units.
QString subjectPart(const QString &subject)
{
    // toUcs4 counts code points, so a character outside the Basic Multilingual Plane counts once.
    // A 60-character subject keeps its first 50 characters and gains "...".
    const QList<uint> characters = subject.toUcs4();
    if (characters.size() <= kSubjectCharacters)
        return subject + QStringLiteral(" -> ");
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), kSubjectCharacters) +
           QStringLiteral("... -> ");
}

} // namespace

QString elapsedTimeText(qint64 ticks)
{
    // A negative span reads as 0. A span of 65 seconds gives minutes 1 and seconds 5 - 60 = 5,
    // padded to "1:05".
    const qint64 seconds = std::max<qint64>(0, ticks) / zelt::platform::kTicksPerSecond;
    const qint64 minutes = seconds / 60;
    return QString::number(minutes) + u':' +
           QStringLiteral("%1").arg(seconds - minutes * 60, 2, 10, QChar(u'0'));
}

QString mailingSizeText(quint64 bytes)
{
    // 2097152 bytes give "2.00 MB"; 1536 bytes stay below the limit and give "1.50 KB".
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
}

QString GetStatisticsMailing(const zelt::platform::SharedDictionary &communication)
{
    // The elapsed time is computed before the Status test. A missing StartTime reads 0, so the
    // span is then the whole tick count.
    const QVariantMap values = communication.snapshot();
    const QString elapsed =
        elapsedTimeText(zelt::platform::ticks() - values.value(Key::StartTime).toLongLong());
    if (values.value(Key::Status).toLongLong() == 0)
        return {};
    const auto number = [&](const QString &key) { return QString::number(values.value(key).toLongLong()); };
    QString text = SayThreads::InfoMailing() + u' ' + subjectPart(values.value(Key::Subject).toString()) +
                   mailingSizeText(values.value(Key::RedidazAize).toULongLong()) + QStringLiteral("\n\n");
    text += SayThreads::InfoMailingRecipientsTotal() + u' ' + number(Key::StatsRecipientsTotal) +
            QStringLiteral(" | ") + SayThreads::InfoElapsedTime() + u' ' + elapsed + u'\n';
    text += SayThreads::InfoRedidazAuccessfullySentMessages() + u' ' + number(Key::StatsRecipientsSuccess) +
            u'\n';
    text += SayThreads::InfoMailingFailedMessages() + u' ' + number(Key::StatsRecipientsFailed);
    // Only a positive count adds the line, so a dictionary without the key ends with the
    // failed-messages line.
    if (const qint64 leftOut = values.value(Key::StatsRecipientsLeftOut).toLongLong(); leftOut > 0)
        text += u'\n' + SayThreads::InfoMailingRecipientsLeftOut().arg(leftOut);
    return text;
}

} // namespace Mails
