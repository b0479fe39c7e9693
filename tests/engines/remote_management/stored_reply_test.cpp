// A queued reply goes out again exactly as stored; its envelope is read back from the stored text.

#include "engines/remote_management/stored_reply.h"
#include "platform/mail/message_builder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelt::engines::remote_management;

namespace zelt::test {
namespace {

// Tests the reading of a stored reply's envelope. The table-driven cases expect
// addressListMailboxes to reduce a header's address-list value to the bare address of each
// mailbox, skipping quoted names, comments, encoded words, group syntax and empty members. The
// StoredReply tests expect storedReplyEnvelope to read the sender and recipients from a message's
// full source text. Headers are read up to the first blank line, and a source with no recipient
// gives no envelope.
struct AddressCase
{
    const char *name;
    // Each value begins with a space. The "nothing" row expects a lone space to give an empty
    // list.
    QByteArray value;
    QList<QByteArray> addresses;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const AddressCase &row, std::ostream *out)
{
    *out << row.name;
}

const AddressCase kAddressCases[] = {
    {"bareAddress", " anna@example.org", {"anna@example.org"}},
    {"displayName", " Anna Smith <anna@example.org>", {"anna@example.org"}},
    {"commaInsideAQuotedName",
     " \"Smith, Anna\" <anna@example.org>, bert@example.org",
     {"anna@example.org", "bert@example.org"}},
    {"angleAndCommaInsideAQuotedName", " \"a <b>, c\" <anna@example.org>", {"anna@example.org"}},
    {"encodedWordName", " =?UTF-8?B?w4Rubmk=?= <aenni@example.org>", {"aenni@example.org"}},
    {"commentWithComma", " anna@example.org (Anna, at home)", {"anna@example.org"}},
    {"group", " friends: anna@example.org, <bert@example.org>;", {"anna@example.org", "bert@example.org"}},
    {"emptyMembers", " , anna@example.org ,, ", {"anna@example.org"}},
    {"nothing", " ", {}},
};

class AddressList : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressList, givesTheBareAddressOfEachMailbox)
{
    EXPECT_EQ(addressListMailboxes(GetParam().value), GetParam().addresses);
}

// Uses each row's name as the test's suffix, so the names in kAddressCases must be unique and
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Values, AddressList, ::testing::ValuesIn(kAddressCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StoredReply, hasTheEnvelopeTheMessageWasBuiltWith)
{
    // Names with commas, quotes and non-ASCII letters, as the configuration may give them.
    platform::mail::OutgoingMessage message;
    message.setSender(u"Studio Ruruzur, Lists <system@zelt.test>"_s);
    message.addRecipient(u"\"Müller, Änne\" <aenne@example.org>"_s);
    message.addCcRecipient(u"Copies (all replies) <copies@zelt.test>"_s);
    message.setSubject("Welcome");
    // The body holds a "To:" line, which must not add a recipient, because only headers count.
    message.setPlainBody(u"Hello\nTo: nobody@example.org\n"_s);
    // A header appended after the others must leave the envelope unchanged.
    message.appendHeader(u"X-MailerIDTag"_s, u"2026-01-01 10:00:00 ... 12345678"_s);

    // The envelope is read back from the built text alone and must match what the builder itself
    // reports.
    const std::optional<StoredReplyEnvelope> envelope = storedReplyEnvelope(message.source());

    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->sender, message.envelopeFrom());
    EXPECT_EQ(envelope->recipients, message.envelopeRecipients());
}

TEST(StoredReply, readsFoldedHeadersAndStopsAtTheBody)
{
    // The tab-indented line continues the folded To header. The Cc after the blank line is body
    // text, so only two recipients are expected.
    const QByteArray source =
        "From: system@zelt.test\nTo: anna@example.org,\n\tbert@example.org\nSubject: x\n"
        "\nCc: body@example.org\n";

    const std::optional<StoredReplyEnvelope> envelope = storedReplyEnvelope(source);

    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->sender, "system@zelt.test");
    EXPECT_EQ(envelope->recipients, (QList<QByteArray>{"anna@example.org", "bert@example.org"}));
}

TEST(StoredReply, withoutRecipientCannotBeSent)
{
    // The only To here lies after the blank line, in the body, so there is no recipient.
    EXPECT_FALSE(storedReplyEnvelope("From: system@zelt.test\r\nSubject: x\r\n\r\nTo: a@example.org\r\n"));
    EXPECT_FALSE(storedReplyEnvelope(QByteArray()));
}

} // namespace
} // namespace zelt::test
