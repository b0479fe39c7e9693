// The security checks on their own: declined domains, blocked profiles, own addresses and the sender.

#include "command_mail_fixture.h"

#include "platform/app_state.h"
#include "remote/command_mail_data.h"

using namespace Qt::StringLiterals;
using RemoteManagement::CommandMailVerdict;
namespace key = zelt::remote::key;
namespace kind = zelt::remote::kind;
namespace counter = zelt::remote::counter;

namespace zelt::test {
namespace {

// One row of the table: the declined-domain setting, the command kind and recipient put into the
// mail data, the sender given to mail(), and whether the checks must refuse the mail.
struct CheckCase
{
    // Printed for failures and, through the name generators below, used as the test name, so it
    // may hold only letters, digits and underscores and must be unique within its suite.
    const char *name;
    QString declinedDomains;
    QString kind;
    QString recipient;
    QString from;
    bool refused;
};

// Lets gtest print a failing row by its name instead of dumping the bytes of the struct.
void PrintTo(const CheckCase &row, std::ostream *out)
{
    *out << row.name;
}

// Joins the CommandMailTest helpers (m_databases, m_run, mail, countersWith) with gtest's
// parameter access.
class SecurityChecks : public CommandMailTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(SecurityChecks, refuseOrPass)
{
    const CheckCase &row = GetParam();
    // Set on every row, empty where the row is not about domains, so a list from one row cannot
    // carry over into the next.
    App::ConfigDetails().set(u"DeclinedMailDomains"_s, row.declinedDomains);
    const QVariantMap data{
        {key::Recipient, row.recipient}, {key::CommandMail, row.kind}, {key::Subject, QString()}};
    // Starts from the counters countersWith gives for no named counter, so the comparison below
    // sees only what the checks themselves add.
    m_run.reset(countersWith(QString()));

    const CommandMailVerdict verdict =
        RemoteManagement::CommandMailSecurityChecks(mail(row.from, {}), data, m_databases, m_run);
    EXPECT_EQ(verdict, row.refused ? CommandMailVerdict::Refused : CommandMailVerdict::Accepted);
    // One alert per refused mail, however many checks it fails.
    EXPECT_EQ(m_run.snapshot(), countersWith(row.refused ? counter::SecurityAlerts : QString()));
}

// Recipient and sender are the same address and the kind is UnknownMail, so the declined list is
// the only check such a row can fail on.
CheckCase declined(const char *name, const QString &domains, const QString &address, bool refused)
{
    return {name, domains, kind::UnknownMail, address, address, refused};
}

INSTANTIATE_TEST_SUITE_P(
    DeclinedDomains, SecurityChecks,
    ::testing::Values(declined("emptyListDeclinesNothing", {}, u"x@example.net"_s, false),
                      declined("domainItself", u"example.net"_s, u"x@example.net"_s, true),
                      declined("subdomain", u"example.net"_s, u"x@mail.example.net"_s, true),
                      declined("longerDomainBeginningWithIt", u"example.net"_s, u"x@example.network"_s, true),
                      declined("longerDomainEndingWithIt", u"example.net"_s, u"x@myexample.net"_s, true),
                      declined("insideTheLocalPart", u"example.net"_s, u"example.net.fan@other.org"_s, true),
                      declined("dotMatchesOnlyADot", u"example.net"_s, u"x@example-net.org"_s, false),
                      declined("capitalEntry", u"EXAMPLE.NET"_s, u"x@example.net"_s, true),
                      declined("hyphenIsLiteral", u"my-domain.org"_s, u"x@my-domain.org"_s, true),
                      declined("secondEntryDeclines", u"foo.org|example.net"_s, u"x@example.net"_s, true),
                      declined("strayEmptyEntriesDeclineNothing", u"|foo.org||bar.org|"_s, u"x@example.net"_s,
                               false)),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

// These rows rely on the profiles and own addresses CommandMailTest provides. Dora's profile is
// refused even on a returned mail, while emil's passes. Own addresses are refused whatever their
// case. RequestRemoval2 needs the sender's address to equal the recipient, ignoring letter case
// and display name. ReturnedMail needs no such match.
INSTANTIATE_TEST_SUITE_P(
    ProfilesAndAddresses, SecurityChecks,
    ::testing::Values(
        CheckCase{
            "blockedProfile", {}, kind::RequestRemoval1, u"dora@example.org"_s, u"dora@example.org"_s, true},
        CheckCase{"blockedProfileOfAReturnedMail",
                  {},
                  kind::ReturnedMail,
                  u"dora@example.org"_s,
                  u"mailer-daemon@mx.example.net"_s,
                  true},
        CheckCase{"disabledProfilePasses",
                  {},
                  kind::RequestRemoval1,
                  u"emil@example.org"_s,
                  u"emil@example.org"_s,
                  false},
        CheckCase{
            "systemMailbox", {}, kind::UnknownMail, u"system@zelt.example"_s, u"system@zelt.example"_s, true},
        CheckCase{"administratorInOtherCase",
                  {},
                  kind::UnknownMail,
                  u"Admin@Zelt.Example"_s,
                  u"Admin@Zelt.Example"_s,
                  true},
        CheckCase{"copiesRecipient",
                  {},
                  kind::RequestSubscription,
                  u"copies@zelt.example"_s,
                  u"copies@zelt.example"_s,
                  true},
        CheckCase{"emptyRecipientPassesWhileTheCopiesRecipientIsSet",
                  {},
                  kind::UnknownMail,
                  QString(),
                  u"Anna"_s,
                  false},
        CheckCase{"removalLinkForAnotherAddress",
                  {},
                  kind::RequestRemoval2,
                  u"anna@example.org"_s,
                  u"bert@example.org"_s,
                  true},
        CheckCase{"removalLinkForTheSenderInOtherCase",
                  {},
                  kind::RequestRemoval2,
                  u"ANNA@example.org"_s,
                  u"Anna <anna@EXAMPLE.org>"_s,
                  false},
        CheckCase{"returnedMailNeedsNoMatchingSender",
                  {},
                  kind::ReturnedMail,
                  u"anna@example.org"_s,
                  u"mailer-daemon@mx.example.net"_s,
                  false},
        CheckCase{"returnedMailForAnOwnAddress",
                  {},
                  kind::ReturnedMail,
                  u"admin@zelt.example"_s,
                  u"mailer-daemon@mx.example.net"_s,
                  true}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

// Pins the order of the checks: the domain check runs before any profile lookup.
TEST_F(CommandMailTest, aDeclinedDomainRefusesBeforeTheProfileIsLookedUp)
{
    App::ConfigDetails().set(u"DeclinedMailDomains"_s, u"example.org"_s);
    // A select would fail now; the refusal comes first, so none is made.
    m_databases.userProfiles().close();
    const QVariantMap data{{key::Recipient, u"anna@example.org"_s}, {key::CommandMail, kind::UnknownMail}};
    m_run.reset(countersWith(QString()));
    EXPECT_EQ(RemoteManagement::CommandMailSecurityChecks(mail(u"anna@example.org"_s, {}), data, m_databases,
                                                          m_run),
              CommandMailVerdict::Refused);
    // The refusal still counts exactly one security alert.
    EXPECT_EQ(m_run.snapshot(), countersWith(counter::SecurityAlerts));
}

} // namespace
} // namespace zelt::test
