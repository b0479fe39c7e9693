/*
 * Drives MailReader::read over fixture mails and a few inline texts. Subject and From must come
 * back as raw bytes exactly as on the wire, with encoded words and folds untouched. Plain and HTML
 * bodies must come back with transfer encoding and charset undone. Mail cut short, a text
 * attachment placed before the bodies, empty input and garbage must each give a usable result
 * rather than a failure. Fixtures are read from the ZELT_MAIL_FIXTURES_DIR directory.
 */
#include "platform/mail/mail_reader.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zelt::platform::mail {
namespace {

// A missing or unreadable fixture records a test failure and returns an empty array, so the
// calling test still runs and its own checks fail visibly.
QByteArray fixture(const char *name)
{
    // ZELT_MAIL_FIXTURES_DIR must expand to a string literal: it is joined to "/" by literal
    // concatenation before the file name is appended.
    QFile file(QStringLiteral(ZELT_MAIL_FIXTURES_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

TEST(MailReader, readsPlainUsAsciiMail)
{
    const MailContent content = MailReader::read(fixture("plain_us_ascii.eml"));
    ASSERT_TRUE(content.parsed);
    EXPECT_EQ(content.rawSubject, QByteArray("SUBSCRIBE weekly"));
    EXPECT_EQ(content.rawFrom, QByteArray("Anna Example <anna@example.org>"));
    ASSERT_TRUE(content.hasPlainBody);
    EXPECT_EQ(content.plainBody, QStringLiteral("Please add me to the weekly list.\r\nThanks, Anna\r\n"));
    EXPECT_FALSE(content.hasHtmlBody);
}

TEST(MailReader, keepsEncodedAndFoldedHeadersAsOnTheWire)
{
    const MailContent content = MailReader::read(fixture("subject_utf8_b_and_q_folded.eml"));
    ASSERT_TRUE(content.parsed);
    // Decoding is the command-mail decoder's job: the words and the fold stay untouched.
    EXPECT_EQ(content.rawSubject, QByteArray("=?UTF-8?B?R3LDvMOfZSBhdXMg?=\r\n =?UTF-8?Q?K=C3=B6ln?="));
    EXPECT_EQ(content.rawFrom, QByteArray("=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>"));
}

TEST(MailReader, keepsAFoldRightAfterTheColon)
{
    const MailContent content =
        MailReader::read("Subject:\r\n =?UTF-8?Q?a?=\r\nFrom:  x@example.org\r\n\r\nbody\r\n");
    // The fold right after "Subject:" (CRLF plus a space) is not part of the value: only the
    // encoded word remains.
    EXPECT_EQ(content.rawSubject, QByteArray("=?UTF-8?Q?a?="));
    // The two spaces after "From:" are dropped as well: only the leading whitespace goes, not the
    // value itself.
    EXPECT_EQ(content.rawFrom, QByteArray("x@example.org"));
}

class MailReaderBodyEncoding : public testing::TestWithParam<const char *>
{
};

TEST_P(MailReaderBodyEncoding, undoesTransferEncodingAndCharset)
{
    const MailContent content = MailReader::read(fixture(GetParam()));
    ASSERT_TRUE(content.hasPlainBody);
    // The four fixtures carry the same text in quoted-printable and base64, each in Latin-1 and
    // UTF-8. Trimming keeps trailing line ends out of the comparison.
    EXPECT_EQ(content.plainBody.trimmed(), QStringLiteral("Grüße aus Köln: äöü ß"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MailReaderBodyEncoding,
                         testing::Values("body_qp_latin1.eml", "body_qp_utf8.eml", "body_base64_latin1.eml",
                                         "body_base64_utf8.eml"));

TEST(MailReader, readsWhatArrivedOfAnAlternativeCutAfterFiftyLines)
{
    const MailContent content = MailReader::read(fixture("alternative_cut_after_50_lines.eml"));
    ASSERT_TRUE(content.parsed);
    EXPECT_EQ(content.rawSubject, QByteArray("alternative"));
    ASSERT_TRUE(content.hasPlainBody);
    // The plain part ends before the cut, so it must arrive complete, with its line ends kept as
    // CRLF.
    EXPECT_EQ(content.plainBody, QStringLiteral("LIST weekly\r\nGrüße\r\n"));
    // The HTML part ends mid-way: its beginning is there, decoded, and its end is not.
    ASSERT_TRUE(content.hasHtmlBody);
    EXPECT_TRUE(content.htmlBody.startsWith(QStringLiteral("<html><body><p>Zeile 0: Grüße</p>")))
        << content.htmlBody.left(80).toStdString();
    EXPECT_TRUE(content.htmlBody.contains(QStringLiteral("<p>Zeile 20: Grüße</p>")));
    // The missing "</html>" proves that the reader returns the partial HTML part instead of
    // dropping it.
    EXPECT_FALSE(content.htmlBody.contains(QStringLiteral("</html>")));
}

TEST(MailReader, takesTheBodiesAndNotATextAttachment)
{
    // In this fixture a text attachment comes before the bodies. The reader must skip it and not
    // take it for the plain body.
    const MailContent content = MailReader::read(fixture("mixed_text_attachment_before_body.eml"));
    EXPECT_EQ(content.plainBody.trimmed(), QStringLiteral("the plain body"));
    EXPECT_EQ(content.htmlBody.trimmed(), QStringLiteral("<p>the html body</p>"));
}

TEST(MailReader, survivesEmptyAndGarbageInput)
{
    // Empty input is the one case expected to report parsed as false.
    EXPECT_FALSE(MailReader::read(QByteArray()).parsed);
    const MailContent garbage = MailReader::read(fixture("garbage.bin"));
    // For garbage, only the absence of headers is checked, not the parsed flag.
    EXPECT_TRUE(garbage.rawSubject.isEmpty());
    EXPECT_TRUE(garbage.rawFrom.isEmpty());
}

TEST(MailReader, survivesAMultipartCutAtAnyByte)
{
    const QByteArray whole = fixture("alternative_cut_after_50_lines.eml");
    ASSERT_FALSE(whole.isEmpty());
    // Every prefix length from 0 up to and including the whole file is tried, so each possible cut
    // point is read once.
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        const MailContent content = MailReader::read(whole.left(length));
        // Once the Subject line is complete it must be read, whatever follows.
        if (whole.left(length).contains("Subject: alternative\r\n")) {
            // ASSERT ends the loop at the first bad cut, and the streamed length names it.
            ASSERT_EQ(content.rawSubject, QByteArray("alternative")) << "cut at " << length;
        }
    }
}

} // namespace
} // namespace zelt::platform::mail
