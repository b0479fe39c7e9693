/*
 * Tests that Mails::CreateMailMessage turns a subject, a text template and an HTML template,
 * merged for one profile, into an OutgoingMessage whose written source has the expected header
 * order, sender, priority, date, identifier, subject encoding and MIME structure. Before each
 * test, the MessageTest fixture sets the sender addresses and the priority, and adds one profile
 * and one list. build() runs the merge for that profile. readBack() checks a source with both the
 * adapter's MailReader and an external Python parser. Small helpers unfold the header block so
 * tests can compare header names and raw values in written order.
 */
#include "mail/message.h"

#include "mail/merge.h"
#include "mail_fixture.h"
#include "message_headers.h"
#include "platform/mail/mail_reader.h"
#include "platform/mail/smtp_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <ctime>

using namespace Qt::StringLiterals;
using zelt::platform::mail::AttachmentFile;
using zelt::platform::mail::AttachmentSet;
using zelt::platform::mail::MailReader;
using zelt::platform::mail::OutgoingMessage;

namespace {

// The header block of a source, unfolded: (name, raw value) in the order written.
QList<std::pair<QString, QString>> writtenHeaders(const QByteArray &source)
{
    QList<std::pair<QString, QString>> headers;
    // The header block ends at the first empty line; a source without one is treated as headers
    // only.
    const qsizetype end = source.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = source.left(end < 0 ? source.size() : end).split('\n');
    // The line is taken by value so that chopping its carriage return leaves the split list
    // untouched.
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line starting with a space or tab continues the previous header, and its text is
        // appended with that blank kept, so a folded value reads back as one string.
        if (!headers.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            headers.last().second += QString::fromUtf8(line);
            continue;
        }
        // The name is the text before the first colon and the value is the trimmed rest, so later
        // colons stay in the value, as in a Date header's time.
        const qsizetype colon = line.indexOf(':');
        headers.append(
            {QString::fromUtf8(line.left(colon)), QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
    return headers;
}

QStringList names(const QList<std::pair<QString, QString>> &headers)
{
    QStringList result;
    for (const auto &header : headers)
        result.append(header.first);
    return result;
}

QString written(const QByteArray &source, const QString &name)
{
    // Only the first header with that exact, case-sensitive name counts.
    for (const auto &[headerName, value] : writtenHeaders(source)) {
        if (headerName == name)
            return value;
    }
    // This marker lets tests tell a missing header from one written with an empty value.
    return u"<absent>"_s;
}

QStringList jsonStrings(const QJsonValue &value)
{
    QStringList result;
    // Qt's toString gives an empty string for any item that is not a string, so such items still
    // take a place in the list.
    for (const QJsonValue &item : value.toArray())
        result.append(item.toString());
    return result;
}

// Each test gets a fresh mail database from the base fixture, plus the configuration and data that
// build() relies on.
class MessageTest : public zelt::test::MailDatabaseTest
{
protected:
    void SetUp() override
    {
        MailDatabaseTest::SetUp();
        // Tests expect this address in From whenever MailFromAddress is empty, and in Reply-To
        // when it is set.
        App::ConfigDetails().set(u"SystemMailAccountAddress"_s, u"system@example.org"_s);
        App::ConfigDetails().set(u"AdminEMailAddress"_s, u"admin@example.org"_s);
        // Priority 1 writes no X-Priority or Importance header, so messages start without them.
        App::ConfigDetails().set(u"MailPriority"_s, 1);
        App::ConfigDetails().set(u"ConfirmationTokenSecret"_s, u"test secret"_s);
        // This is the one profile every build() merges against unless another address is passed;
        // tests expect its first name and English language in merged tags.
        addProfile(u"ann@example.org"_s, u"Ann"_s, u"English"_s, u"News,OK,2024-01-01 08:00:00|"_s);
        addList(u"News"_s, u"The news"_s);
    }

    OutgoingMessage build(const QString &subject, const QString &text, const QString &html,
                          const Mails::MessageSources &sources = {}, bool preview = false,
                          const QString &address = u"ann@example.org"_s)
    {
        OutgoingMessage message;
        QString error;
        // A failure records the error text but still returns the message, so the calling test goes
        // on and reports its own mismatches.
        EXPECT_TRUE(Mails::CreateMailMessage(address, subject, text, html, preview, u"News"_s, message,
                                             sources, &error))
            << error.toStdString();
        return message;
    }

    // Reads the source back with the adapter's reader and with Python's email package and checks that
    // both see the subject and bodies as merged; returns Python's view for further checks.
    static QJsonObject readBack(const OutgoingMessage &message, const QString &subject, const QString &plain,
                                const QString &html)
    {
        const QByteArray source = message.source();
        // Equal counts of LF and CR LF mean that no line ends in a bare LF.
        EXPECT_EQ(source.count('\n'), source.count("\r\n")) << "every line ends with CR LF";
        for (const QByteArray &line : source.split('\n'))
            EXPECT_LE(line.size(), 999) << "no line longer than SMTP allows";

        const zelt::platform::mail::MailContent read = MailReader::read(source);
        EXPECT_TRUE(read.parsed);
        // The reader gives folds as CR LF while subject() keeps bare LF, so the CRs are removed
        // before comparing.
        EXPECT_EQ(QByteArray(read.rawSubject).replace("\r\n", "\n"), message.subject());
        // A message without any body reads as one empty text part.
        EXPECT_TRUE(read.hasPlainBody || plain.isNull());
        EXPECT_EQ(read.plainBody, plain);
        // A null html argument means that no HTML part may be present at all.
        EXPECT_EQ(read.hasHtmlBody, !html.isNull());
        EXPECT_EQ(read.htmlBody, html);

        const QJsonObject python = zelt::test::parseWithPython(source);
        // Python decodes encoded words, so this compares the plain merged subject and not its
        // written form.
        EXPECT_EQ(python.value(u"subject"_s).toString(), subject);
        EXPECT_EQ(python.value(u"plain"_s).toString(), plain.isNull() ? QString() : plain);
        EXPECT_EQ(python.value(u"html"_s).toString(), html.isNull() ? QString() : html);
        // Any defect that Python's parser records fails the test, and the defects are printed as
        // JSON.
        EXPECT_TRUE(python.value(u"defects"_s).toArray().isEmpty())
            << QJsonDocument(python.value(u"defects"_s).toArray()).toJson().toStdString();
        return python;
    }
};

// ---- headers ---------------------------------------------------------------------------------------

TEST_F(MessageTest, HeadersAreWrittenInTheListedOrder)
{
    // In each case, a non-empty MailFromAddress becomes From and moves the system address into
    // Reply-To. Priority 0 writes "-1 (Low)" and "Low", priority 2 writes "1 (High)" and "High",
    // and priorities 1 and 3 write neither header.
    const struct
    {
        const char *name;
        QString from;
        QString organization;
        int priority;
        QStringList headers;
        QString sender;
        QString priorityValue;
        QString importance;
    } cases[] = {
        {"Defaults",
         QString(),
         QString(),
         1,
         {u"From"_s, u"To"_s, u"Subject"_s, u"X-Mailer"_s, u"X-MailerIDTag"_s, u"Date"_s, u"Message-ID"_s, u"MIME-Version"_s,
          u"Content-Type"_s, u"Content-Transfer-Encoding"_s},
         u"system@example.org"_s,
         u"<absent>"_s,
         u"<absent>"_s},
        {"SenderOrganizationLowPriority",
         u"news@example.org"_s,
         u"Studio"_s,
         0,
         {u"From"_s, u"To"_s, u"Subject"_s, u"Reply-To"_s, u"Organization"_s, u"X-Priority"_s,
          u"Importance"_s, u"X-Mailer"_s, u"X-MailerIDTag"_s, u"Date"_s, u"Message-ID"_s, u"MIME-Version"_s, u"Content-Type"_s,
          u"Content-Transfer-Encoding"_s},
         u"news@example.org"_s,
         u"-1 (Low)"_s,
         u"Low"_s},
        {"HighPriority",
         QString(),
         QString(),
         2,
         {u"From"_s, u"To"_s, u"Subject"_s, u"X-Priority"_s, u"Importance"_s, u"X-Mailer"_s,
          u"X-MailerIDTag"_s, u"Date"_s, u"Message-ID"_s, u"MIME-Version"_s, u"Content-Type"_s, u"Content-Transfer-Encoding"_s},
         u"system@example.org"_s,
         u"1 (High)"_s,
         u"High"_s},
        {"OtherPriorityAddsNothing",
         QString(),
         QString(),
         3,
         {u"From"_s, u"To"_s, u"Subject"_s, u"X-Mailer"_s, u"X-MailerIDTag"_s, u"Date"_s, u"Message-ID"_s, u"MIME-Version"_s,
          u"Content-Type"_s, u"Content-Transfer-Encoding"_s},
         u"system@example.org"_s,
         u"<absent>"_s,
         u"<absent>"_s},
    };
    // All three settings are set again in each case because the configuration is shared, so values
    // from one case would otherwise carry into the next.
    for (const auto &c : cases) {
        App::ConfigDetails().set(u"MailFromAddress"_s, c.from);
        App::ConfigDetails().set(u"MailOrganization"_s, c.organization);
        App::ConfigDetails().set(u"MailPriority"_s, c.priority);
        const OutgoingMessage message = build(u"Hi"_s, u"text"_s, QString());
        const QByteArray source = message.source();
        EXPECT_EQ(names(writtenHeaders(source)), c.headers) << c.name;
        EXPECT_EQ(written(source, u"From"_s), c.sender) << c.name;
        EXPECT_EQ(written(source, u"To"_s), u"ann@example.org"_s) << c.name;
        EXPECT_EQ(written(source, u"Reply-To"_s), c.from.isEmpty() ? u"<absent>"_s : u"system@example.org"_s)
            << c.name;
        EXPECT_EQ(written(source, u"Organization"_s),
                  c.organization.isEmpty() ? u"<absent>"_s : c.organization)
            << c.name;
        EXPECT_EQ(written(source, u"X-Priority"_s), c.priorityValue) << c.name;
        EXPECT_EQ(written(source, u"Importance"_s), c.importance) << c.name;
        // A text-only message is a single part, so its charset and base64 encoding are declared in
        // the top-level headers.
        EXPECT_EQ(written(source, u"Content-Type"_s), u"text/plain; charset=UTF-8"_s) << c.name;
        EXPECT_EQ(written(source, u"Content-Transfer-Encoding"_s), u"base64"_s) << c.name;
        // The envelope sender is the bare From address, which is the system address unless
        // MailFromAddress is set.
        EXPECT_EQ(message.envelopeFrom(), c.sender.toUtf8()) << c.name;
        EXPECT_EQ(message.envelopeRecipients(), QList<QByteArray>{"ann@example.org"}) << c.name;
    }
}

TEST_F(MessageTest, MailerNamesTheProgramAndEachMessageGetsItsOwnIdentifier)
{
    const OutgoingMessage first = build(u"Hi"_s, u"text"_s, QString());
    const OutgoingMessage second = build(u"Hi"_s, u"text"_s, QString());
    // With no MailerWebDomain set, the mailer text ends in its default domain; the second check
    // shows that setting it replaces only that trailing domain.
    EXPECT_EQ(written(first.source(), u"X-Mailer"_s),
              u"ORVI Redidaza - Studio Ruruzur | ORVI WORKSHOP - www.zelt.example"_s);
    // The tag must be non-empty, written exactly as stored, and different for two messages built
    // one after the other.
    EXPECT_FALSE(first.headerValue(u"X-MailerIDTag"_s).isEmpty());
    EXPECT_EQ(written(first.source(), u"X-MailerIDTag"_s), first.headerValue(u"X-MailerIDTag"_s));
    EXPECT_NE(first.headerValue(u"X-MailerIDTag"_s), second.headerValue(u"X-MailerIDTag"_s));

    App::ConfigDetails().set(u"MailerWebDomain"_s, u"mailer.example.net"_s);
    EXPECT_EQ(build(u"Hi"_s, u"text"_s, QString()).headerValue(u"X-Mailer"_s),
              u"ORVI Redidaza - Studio Ruruzur | ORVI WORKSHOP - mailer.example.net"_s);
}

TEST_F(MessageTest, EveryMessageCarriesADateAndAMessageIdOfTheSendersDomain)
{
    // The identifier's domain comes from the sender. The system address gives example.org, a
    // MailFromAddress with a display name gives the domain inside the angle brackets, and a
    // bracketed address literal falls back to localhost.invalid. Previews are stamped too.
    const struct
    {
        const char *name;
        QString from;
        bool preview;
        QByteArray domain;
    } cases[] = {
        {"Mailing", QString(), false, "example.org"},
        {"Preview", QString(), true, "example.org"},
        {"SenderWithName", u"Studio <news@lists.example.net>"_s, false, "lists.example.net"},
        {"SenderWithoutUsableDomain", u"news@[192.0.2.1]"_s, false, "localhost.invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        App::ConfigDetails().set(u"MailFromAddress"_s, c.from);
        const OutgoingMessage message = build(u"Hi"_s, u"text"_s, u"<p>html</p>"_s, {}, c.preview);
        const QByteArray source = message.source();
        // The helper checks both headers against the domain and returns the written identifier,
        // which must equal messageId().
        EXPECT_EQ(zelt::test::expectDateAndMessageId(source, c.domain), message.messageId());
        // Writing the message again repeats its date and identifier.
        const QByteArray again = message.source();
        for (const char *name : {"Date", "Message-ID"})
            EXPECT_EQ(zelt::test::sourceHeader(again, name), zelt::test::sourceHeader(source, name));

        // An independent reader sees the same moment and an identifier without defects.
        const QJsonObject python = zelt::test::parseWithPython(source);
        // Written dates carry whole seconds only, so the moments are compared as seconds since the
        // epoch.
        EXPECT_EQ(QDateTime::fromString(python.value(u"date"_s).toString(), Qt::ISODate).toSecsSinceEpoch(),
                  message.date().toSecsSinceEpoch());
        EXPECT_EQ(python.value(u"message_id"_s).toString().toLatin1(), message.messageId());
        EXPECT_TRUE(python.value(u"header_defects"_s).toArray().isEmpty())
            << QJsonDocument(python.value(u"header_defects"_s).toArray()).toJson().toStdString();
    }
}

TEST(OutgoingMessageStamp, DateIsLocalTimeInRfc5322Form)
{
    // A local zone half an hour off the full hours, whatever the machine's own.
    const QByteArray previousZone = qgetenv("TZ");
    // POSIX TZ strings invert the sign, so "-5:30" means five and a half hours east of UTC, which
    // is written as +0530.
    qputenv("TZ", "XST-5:30");
    // tzset makes the C library read the changed TZ before any date is formatted.
    tzset();
    // For example, 03:35:01 UTC plus 5:30 is 09:05:01. In the second case, 23:59:59 at -05:00 is
    // 04:59:59 UTC the next day, which becomes 10:29:59 on a Saturday in the year 2000. Local
    // times are written unchanged.
    const struct
    {
        QDateTime moment;
        QByteArray written;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 4), QTime(3, 35, 1), Qt::UTC), "Tue, 4 Mar 2025 09:05:01 +0530"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -5 * 3600),
         "Sat, 1 Jan 2000 10:29:59 +0530"},
        {QDateTime(QDate(2024, 7, 10), QTime(12, 0, 0), Qt::LocalTime), "Wed, 10 Jul 2024 12:00:00 +0530"},
    };
    for (const auto &c : cases) {
        const QByteArray date = zelt::platform::mail::rfc5322Date(c.moment);
        EXPECT_EQ(date, c.written);
        // Parsing the text back must give the same instant, which proves the offset and weekday
        // agree with the date.
        EXPECT_EQ(QDateTime::fromString(QString::fromLatin1(date), Qt::RFC2822Date), c.moment)
            << date.toStdString();
    }
    // The earlier zone is restored, or TZ is removed if it was unset before, so later tests see
    // the machine's own zone.
    if (previousZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
    tzset();
}

TEST(OutgoingMessageStamp, MessageIdsAreUniqueAcrossManyMessages)
{
    // All 100000 messages share one sender, so only the identifier's unique part can keep them
    // apart; any repeat makes the set smaller than the count.
    constexpr int kMessages = 100000;
    QSet<QByteArray> seen;
    // Reserving up front avoids rehashing while 100000 identifiers are inserted.
    seen.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        OutgoingMessage message;
        message.setSender(u"system@example.org"_s);
        seen.insert(message.messageId());
    }
    EXPECT_EQ(seen.size(), kMessages);
}

TEST_F(MessageTest, TheAddressIsExactlyOneMailboxOrTheMessageHasNoRecipient)
{
    // Each case gives the expected envelope. A bare mailbox, a display name with an address, or a
    // string without an at sign goes out as one recipient. Comma or semicolon lists, an embedded
    // line end, a group and an empty string give none.
    const struct
    {
        const char *name;
        QString address;
        QList<QByteArray> envelope;
    } cases[] = {
        {"BareAddress", u"ann@example.org"_s, {"ann@example.org"}},
        {"NameAndAddress", u"Ann Smith <ann@example.org>"_s, {"ann@example.org"}},
        {"NotAnAddressGoesAsItIs", u"nobody"_s, {"nobody"}},
        {"List", u"ann@example.org, evil@example.org"_s, {}},
        {"ListWithSemicolon", u"ann@example.org; evil@example.org"_s, {}},
        {"LineEndAddsAHeader", u"ann@example.org\r\nBcc: evil@example.org"_s, {}},
        {"Group", u"friends: ann@example.org, evil@example.org;"_s, {}},
        {"Empty", QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OutgoingMessage message = build(u"Hi"_s, u"text"_s, QString(), {}, false, c.address);
        EXPECT_EQ(message.envelopeRecipients(), c.envelope);
        const zelt::platform::mail::SmtpMessage smtp = message.toSmtpMessage();
        EXPECT_EQ(smtp.envelopeRecipients, c.envelope);
        // With no recipient, nothing is written for SMTP, the To header stays empty, and no part
        // of the refused input reaches the source.
        if (c.envelope.isEmpty()) {
            EXPECT_TRUE(message.recipients().isEmpty());
            EXPECT_TRUE(smtp.source.isEmpty()) << "no message is written for nobody";
            EXPECT_EQ(written(message.source(), u"To"_s), QString());
            EXPECT_FALSE(message.source().contains("evil@example.org"));
        } else {
            // The recipient list keeps the address exactly as given, display name included, and
            // that text is what To shows.
            EXPECT_EQ(message.recipients(), QStringList{c.address});
            EXPECT_EQ(written(smtp.source, u"To"_s), c.address);
        }
    }
}

TEST_F(MessageTest, LineEndsInDataCannotAddAHeader)
{
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    // Line ends are planted in three places: CR LF in the profile's first name, a bare LF in the
    // organization, and CR LF in the sender address.
    ASSERT_TRUE(profiles.execute(u"UPDATE UserProfiles SET FirstName = ? WHERE EMailAddress = ?"_s,
                                 {u"Ann\r\nBcc: evil@example.org"_s, u"ann@example.org"_s}));
    ASSERT_TRUE(profiles.commit());
    App::ConfigDetails().set(u"MailOrganization"_s, u"Studio\nX-Injected: yes"_s);
    App::ConfigDetails().set(u"MailFromAddress"_s, u"news@example.org\r\nX-Injected: yes"_s);

    const OutgoingMessage message = build(u"Hi <.FirstName>"_s, u"text"_s, QString());
    const QByteArray source = message.source();
    const QStringList written = names(writtenHeaders(source));
    // None of the planted line ends may start a header line of its own.
    EXPECT_FALSE(written.contains(u"Bcc"_s)) << source.toStdString();
    EXPECT_FALSE(written.contains(u"X-Injected"_s)) << source.toStdString();
    const QJsonObject python = zelt::test::parseWithPython(source);
    // The merged name stays inside the subject, with its CR LF shown as two blanks once decoded.
    EXPECT_EQ(python.value(u"subject"_s).toString(), u"Hi Ann  Bcc: evil@example.org"_s);
    // The planted Bcc address must not reach the envelope either.
    EXPECT_EQ(message.envelopeRecipients(), QList<QByteArray>{"ann@example.org"});
}

// ---- subject ---------------------------------------------------------------------------------------

TEST_F(MessageTest, SubjectIsMergedAndEncodedOnlyWhenNeeded)
{
    // ASCII subjects are merged and left unencoded. A subject is encoded when it holds non-ASCII
    // text or text that looks like an encoded word. Block tags in a subject stay literal, while
    // the plain tags inside them are still merged.
    const struct
    {
        const char *name;
        QString subject;
        QString merged;
        bool encoded;
    } cases[] = {
        {"AsciiStaysPlain", u"Hello <.FirstName>, news of <.ListLabel>"_s, u"Hello Ann, news of News"_s,
         false},
        {"Umlauts", u"Grüße an <.FirstName>"_s, u"Grüße an Ann"_s, true},
        {"BlanksKeptExactly", u"  Zwei  Leerzeichen ü "_s, u"  Zwei  Leerzeichen ü "_s, true},
        {"LongTextInSeveralWordsWithoutSplittingACharacter",
         QString(60, QChar(0x00C4)) + u" und €uro "_s + QString(30, QChar(0x4E2D)) + u" 😀😀😀"_s,
         QString(60, QChar(0x00C4)) + u" und €uro "_s + QString(30, QChar(0x4E2D)) + u" 😀😀😀"_s, true},
        {"AsciiThatLooksLikeAnEncodedWord", u"Try =?UTF-8?B?SGk=?= now"_s, u"Try =?UTF-8?B?SGk=?= now"_s,
         true},
        {"BlockInASubjectIsNotEvaluated", u"<IF <.Language> EQUAL \"English\" THEN> x </IF> <.FirstName>"_s,
         u"<IF English EQUAL \"English\" THEN> x </IF> Ann"_s, false},
        {"Empty", QString(), QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OutgoingMessage message = build(c.subject, u"text"_s, QString());
        const QByteArray subject = message.subject();
        EXPECT_EQ(subject.contains("=?UTF-8?B?"), c.encoded) << subject.toStdString();
        if (!c.encoded) {
            // An unencoded subject must equal the merged text byte for byte.
            EXPECT_EQ(subject, c.merged.toLatin1());
        }
        // Each folded line stays within 76 bytes, and each encoded word within 75 once its CR is
        // trimmed.
        for (const QByteArray &line : subject.split('\n'))
            EXPECT_LE(line.size(), 76) << line.toStdString();
        for (const QByteArray &word : subject.split(' '))
            EXPECT_LE(word.trimmed().size(), 75) << word.toStdString();
        // The long case mixes two-byte, three-byte and four-byte UTF-8 characters, so decoding it
        // correctly shows that no character was split across encoded words.
        readBack(message, c.merged, u"text"_s, QString());
    }
}

// ---- bodies and attachments ------------------------------------------------------------------------

TEST_F(MessageTest, TextOnlyBodyIsBase64OfTheTextWithLineFeeds)
{
    // The template mixes CR LF and a bare CR, and both become LF before encoding.
    const OutgoingMessage message = build(u"Hi"_s, u"Hello <.FirstName>,\r\nsecond line\rthird"_s, QString());
    const QString expected = u"Hello Ann,\nsecond line\nthird"_s;
    // The body is the base64 of the merged UTF-8 text plus one line feed: its 28 bytes become 40
    // characters on a single line.
    EXPECT_EQ(message.plainBody(), QString::fromLatin1(expected.toUtf8().toBase64()) + u'\n');
    EXPECT_EQ(message.htmlBody(), QString());
    EXPECT_EQ(message.headerValue(u"Content-Type"_s), u"text/plain; charset=UTF-8"_s);
    EXPECT_EQ(message.headerValue(u"Content-Transfer-Encoding"_s), u"base64"_s);
    const QJsonObject python = readBack(message, u"Hi"_s, expected, QString());
    EXPECT_EQ(python.value(u"structure"_s).toString(), u"text/plain"_s);
    EXPECT_EQ(python.value(u"plain_charset"_s).toString(), u"utf-8"_s);
}

TEST_F(MessageTest, BodiesGiveTheirMimeStructure)
{
    const struct
    {
        const char *name;
        QString text, html;
        QString structure;
        QString plain, htmlOut; // null: no such body
    } cases[] = {
        {"TextAndHtmlAreAlternatives", u"Hi <.FirstName> – ü"_s, u"<p>Hi <.FirstName> – ü</p>"_s,
         u"multipart/alternative(text/plain,text/html)"_s, u"Hi Ann – ü"_s, u"<p>Hi Ann – ü</p>"_s},
        {"HtmlOnly", QString(), u"<p><.FirstName></p>"_s, u"text/html"_s, QString(), u"<p>Ann</p>"_s},
        {"NoBody", QString(), QString(), u"text/plain"_s, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OutgoingMessage message = build(u"Hi"_s, c.text, c.html);
        // In all three cases these headers stay out of the message's own header values, even for
        // the bodiless case, which reads back as text/plain.
        EXPECT_EQ(message.headerValue(u"Content-Type"_s), QString());
        EXPECT_EQ(message.headerValue(u"Content-Transfer-Encoding"_s), QString());
        const QJsonObject python = readBack(message, u"Hi"_s, c.plain, c.htmlOut);
        EXPECT_EQ(python.value(u"structure"_s).toString(), c.structure);
        EXPECT_EQ(written(message.source(), u"X-Mailer"_s), message.headerValue(u"X-Mailer"_s));
    }
}

TEST_F(MessageTest, AttachmentsOfTheEngineAreSharedByEveryMessage)
{
    // The control bytes, CR LF and the invalid UTF-8 bytes 0xff 0xfe mean that only a byte-exact
    // base64 round trip passes.
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(3000, '\x01') + QByteArray("\r\n\xff\xfe");
    Mails::MessageSources sources;
    sources.attachments =
        AttachmentSet::create({{u"Programm ü.pdf"_s, pdf, {}}, {u"notes.txt"_s, "a\nb\n", {}}});

    const struct
    {
        const char *name;
        QString text, html;
        QString structure;
        QString plain;
    } cases[] = {
        {"TextOnlyDeclaresUtf8AndBase64OnItsPart", u"Hello <.FirstName>"_s, QString(),
         u"multipart/mixed(text/plain,application/pdf,text/plain)"_s, u"Hello Ann"_s},
        {"AlternativeInsideMixed", u"Hello <.FirstName>"_s, u"<b><.FirstName></b>"_s,
         u"multipart/mixed(multipart/alternative(text/plain,text/html),application/pdf,text/plain)"_s,
         u"Hello Ann"_s},
        {"AttachmentsWithoutBody", QString(), QString(), u"multipart/mixed(application/pdf,text/plain)"_s,
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OutgoingMessage message = build(u"Hi"_s, c.text, c.html, sources);
        // The message holds the very set it was given, not a copy of it.
        EXPECT_EQ(message.attachments().get(), sources.attachments.get());
        const QJsonObject python =
            readBack(message, u"Hi"_s, c.plain, c.html.isEmpty() ? QString() : u"<b>Ann</b>"_s);
        EXPECT_EQ(python.value(u"structure"_s).toString(), c.structure);
        const QJsonArray attachments = python.value(u"attachments"_s).toArray();
        // Attachments appear in the order the set was created, after any body parts.
        ASSERT_EQ(attachments.size(), 2);
        EXPECT_EQ(attachments.at(0)[u"filename"_s].toString(), u"Programm ü.pdf"_s);
        EXPECT_EQ(QByteArray::fromBase64(attachments.at(0)[u"content"_s].toString().toLatin1()), pdf);
        EXPECT_EQ(attachments.at(1)[u"filename"_s].toString(), u"notes.txt"_s);
        EXPECT_EQ(QByteArray::fromBase64(attachments.at(1)[u"content"_s].toString().toLatin1()),
                  QByteArray("a\nb\n"));
        if (!c.plain.isNull()) {
            EXPECT_EQ(python.value(u"plain_charset"_s).toString(), u"utf-8"_s);
        }
    }

    // Two recipients' messages carry the same encoded parts, encoded once for the set.
    const QByteArray first = build(u"Hi"_s, u"a"_s, QString(), sources).source();
    const QByteArray second =
        build(u"Hi"_s, u"b"_s, QString(), sources, false, u"bob@example.org"_s).source();
    // The first 76 base64 characters make up the first encoded line of the PDF.
    const QByteArray encodedPdf = QByteArray(pdf).toBase64().left(76);
    EXPECT_EQ(first.count(encodedPdf), 1);
    EXPECT_EQ(second.count(encodedPdf), 1);
    // From the PDF's first line to the end, both recipients' sources are byte-identical.
    EXPECT_EQ(first.mid(first.indexOf(encodedPdf)), second.mid(second.indexOf(encodedPdf)));
    // A message built without sources has no attachment set.
    EXPECT_TRUE(build(u"Hi"_s, u"a"_s, QString()).attachments() == nullptr);
}

TEST_F(MessageTest, AttachmentSetReadsTheFilesOfAFolder)
{
    const QString folder = m_home.filePath(u"Workspace/ActiveMailing/Attachments"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The files are written in reverse order, so the expected sorted names show that the order
    // does not follow creation.
    for (const auto &[name, bytes] :
         {std::pair{u"b.txt"_s, QByteArray("second")}, {u"a.txt"_s, QByteArray("first")}}) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The subfolder must not be listed as an attachment.
    ASSERT_TRUE(QDir().mkpath(folder + u"/sub"_s));
    QString error;
    const auto set = AttachmentSet::fromFolder(folder, &error);
    ASSERT_TRUE(set) << error.toStdString();
    EXPECT_EQ(set->fileNames(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    // A missing folder gives no set and a non-empty error.
    EXPECT_FALSE(AttachmentSet::fromFolder(folder + u"/missing"_s, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(MessageTest, CopyRecipientAddedAfterBuildingIsACc)
{
    OutgoingMessage message = build(u"Hi"_s, u"text"_s, QString());
    // A copy recipient added after the merge is written as Cc and appended to the envelope after
    // the To address.
    message.addCcRecipient(u"copies@example.org"_s);
    const QByteArray source = message.source();
    EXPECT_EQ(written(source, u"Cc"_s), u"copies@example.org"_s);
    EXPECT_EQ(message.envelopeRecipients(), (QList<QByteArray>{"ann@example.org", "copies@example.org"}));
    const QJsonObject python = zelt::test::parseWithPython(source);
    EXPECT_EQ(jsonStrings(python.value(u"to"_s)), QStringList{u"ann@example.org"_s});
    EXPECT_EQ(jsonStrings(python.value(u"cc"_s)), QStringList{u"copies@example.org"_s});
    const zelt::platform::mail::SmtpMessage smtp = message.toSmtpMessage();
    EXPECT_EQ(smtp.envelopeFrom, QByteArray("system@example.org"));
    // The SMTP form uses the same source that source() writes, with the system address as envelope
    // sender.
    EXPECT_EQ(smtp.source, source);
}

TEST_F(MessageTest, NamesAndValuesOutsideAsciiAreWrittenInUtf8EncodedWords)
{
    App::ConfigDetails().set(u"MailFromAddress"_s, u"Studio Müller <news@example.org>"_s);
    App::ConfigDetails().set(u"MailOrganization"_s, u"Müller & Söhne – Näherei"_s);
    const OutgoingMessage message = build(u"Hi"_s, u"text"_s, QString());
    // The envelope sender is the bare address taken from the display-name form.
    EXPECT_EQ(message.envelopeFrom(), QByteArray("news@example.org"));
    const QByteArray source = message.source();
    // Non-ASCII display names and values must appear as encoded words, which Python decodes back
    // to the original text.
    EXPECT_TRUE(written(source, u"From"_s).contains(u"=?UTF-8?"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(written(source, u"Organization"_s).contains(u"=?UTF-8?"_s, Qt::CaseInsensitive));
    const QJsonObject python = zelt::test::parseWithPython(source);
    EXPECT_EQ(jsonStrings(python.value(u"from"_s)), QStringList{u"news@example.org"_s});
    EXPECT_EQ(jsonStrings(python.value(u"from_names"_s)), QStringList{u"Studio Müller"_s});
    QString organization;
    for (const QJsonValue &header : python.value(u"headers"_s).toArray()) {
        if (header.toArray().at(0).toString() == u"Organization")
            organization = header.toArray().at(1).toString();
    }
    EXPECT_EQ(organization, u"Müller & Söhne – Näherei"_s);
}

TEST_F(MessageTest, PreviewShowsEveryTagInItsPreviewFormWithoutReadingTheDatabase)
{
    // With the databases disconnected, any database read would fail, so success shows that
    // previews never touch them.
    Databases::Disconnect();
    const OutgoingMessage message =
        build(u"Hi <.FirstName>"_s, u"<.FirstName> <.ListLabel>"_s, u"<p><.FirstName></p>"_s, {}, true);
    // In a preview, each tag stays as written and is followed by "Okay", in the subject and in
    // both bodies.
    readBack(message, u"Hi <.FirstName>Okay"_s, u"<.FirstName>Okay <.ListLabel>Okay"_s,
             u"<p><.FirstName>Okay</p>"_s);
}

TEST_F(MessageTest, FailedLookupBuildsNoMessage)
{
    Databases::Disconnect();
    OutgoingMessage message;
    // The subject is pre-set so that the failing call starts from a message that is already filled
    // in.
    message.setSubject("left over");
    QString error;
    EXPECT_FALSE(Mails::CreateMailMessage(u"ann@example.org"_s, u"Hi"_s, u"text"_s, QString(), false,
                                          u"News"_s, message, {}, &error));
    // The error names the failed lookup, and the fixture records exactly one shown message.
    EXPECT_TRUE(error.startsWith(u"Mails.CreateCommandTagsContents: DB engine error... "_s));
    EXPECT_EQ(m_shown.size(), 1);
}

TEST_F(MessageTest, NewsletterWithBlocksTagsAndAttachmentRoundTrips)
{
    zelt::sql::Connection &profiles = App::DBUserProfiles();
    // The custom field and German language select the fixture's VIP and German branches, as the
    // later text checks show.
    ASSERT_TRUE(
        profiles.execute(u"UPDATE UserProfiles SET CustomField1 = ?, Language = ? WHERE EMailAddress = ?"_s,
                         {u"VIP gold"_s, u"German"_s, u"ann@example.org"_s}));
    ASSERT_TRUE(profiles.commit());
    Mails::MessageSources sources;
    sources.attachments = AttachmentSet::create({{u"programme.bin"_s, QByteArray(100 * 1024, 'z'), {}}});
    const QString text = zelt::test::mergeFixture(u"newsletter.txt"_s);
    const QString html = zelt::test::mergeFixture(u"newsletter.html"_s);

    const OutgoingMessage message = build(u"Neues für <.FirstName>"_s, text, html, sources);
    Mails::CommandTagsContents contents;
    ASSERT_TRUE(Mails::CreateCommandTagsContents(false, u"ann@example.org"_s, u"News"_s, contents));
    // The tags are merged in the same order a message needs: IF-THEN-ELSE blocks first, then
    // IF-THEN blocks, then plain tags. The message's bodies must equal this result.
    const auto merge = [&contents](const QString &body) {
        return Mails::ProcessCommandTags(
            Mails::ProcessIfThenConditions(Mails::ProcessIfThenElseConditions(body, contents), contents),
            contents);
    };
    const QString plain = merge(text);
    EXPECT_TRUE(plain.contains(u"Grüße aus dem Studio"_s));
    EXPECT_TRUE(plain.contains(u"VIP circle"_s));
    EXPECT_FALSE(plain.contains(u"<IF"_s));
    EXPECT_FALSE(plain.contains(u"<."_s));
    // The fixture uses date tags only, so both merges see the same values.
    EXPECT_EQ(message.plainBody(), plain);
    EXPECT_EQ(message.htmlBody(), merge(html));
    const QJsonObject python = readBack(message, u"Neues für Ann"_s, plain, merge(html));
    // The 100 KiB attachment comes back as exactly one attachment next to both bodies.
    EXPECT_EQ(python.value(u"attachments"_s).toArray().size(), 1);
}

} // namespace
