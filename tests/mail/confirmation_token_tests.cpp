/*
 * Checks that confirmation tokens are built from an address, a list label, an action and an entry
 * date, keyed by the secret held in the application configuration. SetUp stores a fixed secret and
 * TearDown empties the configuration, so the expected digits can be reproduced. Tests change the
 * secret through the same configuration object that confirmationToken reads, which shows that each
 * call reads the secret anew. Verification is tried with matching fields, with altered fields, and
 * with shortened or empty tokens.
 */
#include "mail/confirmation_token.h"

#include "platform/app_state.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::mail::confirmationToken;
using zelt::mail::verifyConfirmationToken;

namespace {

class ConfirmationToken : public ::testing::Test
{
protected:
    // Every test starts from a configuration that holds this one entry, and the fixed digits below
    // depend on it. TearDown clears it again so that the secret does not reach other suites.
    void SetUp() override { App::ConfigDetails().reset({{u"ConfirmationTokenSecret"_s, u"00112233"_s}}); }
    void TearDown() override { App::ConfigDetails().reset(); }

    // These are the four covered fields. EveryCoveredValueChangesIt varies each one alone against
    // these values.
    const QString address = u"ann@example.org"_s;
    const QString list = u"News"_s;
    const QString action = u"OptInConfirmation"_s;
    const QString date = u"2024-03-01 10:20:30"_s;
};

// Tokens already mailed out must still verify after an update: the same fields and secret always give
// these digits (HMAC-SHA-256 over the length-prefixed fields, worked out independently).
TEST_F(ConfirmationToken, KeepsItsDigitsForKnownFields)
{
    EXPECT_EQ(confirmationToken(address, list, action, date), u"c7719a044699a6b4"_s);
    // A non-ASCII address and an empty date still give a fixed token.
    EXPECT_EQ(confirmationToken(u"Zo\u00EB@example.org"_s, u"Nachrichten"_s, u"OptOutConfirmation"_s, QString()),
              u"ad184ba85d40f2fc"_s);
    // A changed secret counts at once, also one longer than a hash block.
    App::ConfigDetails().set(u"ConfirmationTokenSecret"_s, QString(100, u'k'));
    EXPECT_EQ(confirmationToken(address, list, action, date), u"552f9f027700c18b"_s);
    // Restoring the fixture's secret must give the first digits again, so no state other than the
    // secret carries between calls.
    App::ConfigDetails().set(u"ConfirmationTokenSecret"_s, u"00112233"_s);
    EXPECT_EQ(confirmationToken(address, list, action, date), u"c7719a044699a6b4"_s);
}

TEST_F(ConfirmationToken, IsSixteenLowerCaseHexDigitsAndVerifies)
{
    const QString token = confirmationToken(address, list, action, date);
    ASSERT_EQ(token.size(), 16);
    for (const QChar c : token)
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << token.toStdString();
    EXPECT_TRUE(verifyConfirmationToken(address, list, action, date, token));
    // An upper-case copy is accepted, so verification ignores the letter case of the hex digits.
    EXPECT_TRUE(verifyConfirmationToken(address, list, action, date, token.toUpper()));
    // Address and list label are matched without regard to letter case elsewhere too.
    EXPECT_EQ(confirmationToken(u"Ann@Example.org"_s, u"NEWS"_s, action, date), token);
}

TEST_F(ConfirmationToken, EveryCoveredValueChangesIt)
{
    const QString token = confirmationToken(address, list, action, date);
    const struct
    {
        const char *what;
        QString address, list, action, date;
    } others[] = {
        {"address", u"bob@example.org"_s, list, action, date},
        {"list", address, u"Newsletter"_s, action, date},
        {"action", address, list, u"OptOutConfirmation"_s, date},
        {"entry date", address, list, action, u"2024-03-01 10:20:31"_s},
        // Fields are length-prefixed, so moving text from one field into the next is a different token.
        {"field boundary", u"ann@example.orgN"_s, u"ews"_s, action, date},
    };
    // Each row changes one field. Each must give a different token and must make the original
    // token fail to verify.
    for (const auto &other : others) {
        EXPECT_NE(confirmationToken(other.address, other.list, other.action, other.date), token)
            << other.what;
        EXPECT_FALSE(verifyConfirmationToken(other.address, other.list, other.action, other.date, token))
            << other.what;
    }
    // A 15-digit prefix of the right token is refused, so only the full token verifies.
    EXPECT_FALSE(verifyConfirmationToken(address, list, action, date, token.left(15)));
    EXPECT_FALSE(verifyConfirmationToken(address, list, action, date, QString()));
}

TEST_F(ConfirmationToken, DependsOnTheSecret)
{
    const QString token = confirmationToken(address, list, action, date);
    App::ConfigDetails().set(u"ConfirmationTokenSecret"_s, u"another secret"_s);
    EXPECT_NE(confirmationToken(address, list, action, date), token);
    EXPECT_FALSE(verifyConfirmationToken(address, list, action, date, token));
}

TEST_F(ConfirmationToken, MissingSecretIsCreatedOnceAndKeptInTheConfiguration)
{
    // With no secret configured, the first call draws one and stores it: 64 hex digits that decode
    // to 32 bytes.
    App::ConfigDetails().reset();
    const QString token = confirmationToken(address, list, action, date);
    const QString secret = App::ConfigDetails().text(u"ConfirmationTokenSecret"_s);
    EXPECT_EQ(secret.size(), 64);
    EXPECT_EQ(QByteArray::fromHex(secret.toLatin1()).size(), 32);
    // A second call reuses the stored secret, so the token and the configuration entry both stay
    // the same.
    EXPECT_EQ(confirmationToken(address, list, action, date), token);
    EXPECT_EQ(App::ConfigDetails().text(u"ConfirmationTokenSecret"_s), secret);

    // A new install draws its own secret.
    App::ConfigDetails().reset();
    // Clearing the configuration again forces a fresh draw, so both the secret and the token
    // differ.
    EXPECT_NE(confirmationToken(address, list, action, date), token);
    EXPECT_NE(App::ConfigDetails().text(u"ConfirmationTokenSecret"_s), secret);
}

} // namespace
