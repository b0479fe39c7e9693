// The bare address of a sender text.

#include "mail/email_address_cleanup.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// One table row. name becomes the test's name, text is the sender text fed in, and address is the
// expected result. An empty QString means no address is expected.
struct CleanupCase
{
    const char *name;
    QString text;
    QString address;
};

// gtest calls PrintTo to show a parameter in failure output. Printing only the name keeps that
// output to one word.
void PrintTo(const CleanupCase &row, std::ostream *out)
{
    *out << row.name;
}

// The fixture is empty. It exists only to bind CleanupCase as the parameter type for TEST_P.
class AddressCleanup : public ::testing::TestWithParam<CleanupCase>
{
};

TEST_P(AddressCleanup, findsTheFirstAddress)
{
    // Both sides are converted to std::string so that a mismatch prints as readable text.
    EXPECT_EQ(Mails::EMailAddressCleanup(GetParam().text).toStdString(), GetParam().address.toStdString());
}

// The rows keep the whole local part, including every dot-atom sign and a trailing full stop, and
// take only the first of two addresses. A text is rejected when it has no at sign or no dot inside
// the domain: "root@localhost" and "anna@example." both give an empty result. The last argument
// names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    SenderTexts, AddressCleanup,
    ::testing::Values(
        CleanupCase{"bareAddress", u"anna@example.org"_s, u"anna@example.org"_s},
        CleanupCase{"displayNameAndAngleBrackets", u"Anna Example <Anna.Example@Mail.Example.ORG>"_s,
                    u"Anna.Example@Mail.Example.ORG"_s},
        CleanupCase{"encodedDisplayName", u"=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>"_s,
                    u"juergen@example.org"_s},
        CleanupCase{"plusInLocalPartIsKept", u"Anna <anna+news@example.org>"_s, u"anna+news@example.org"_s},
        CleanupCase{"everyDotAtomSign", u"o'neil!#$%&*/=?^_`{|}~-x@example.org"_s,
                    u"o'neil!#$%&*/=?^_`{|}~-x@example.org"_s},
        CleanupCase{"quotesAroundAnAddressInTheDisplayNameStayOut",
                    u"\"'anna@example.org'\" <anna@example.org>"_s, u"anna@example.org"_s},
        CleanupCase{"signFirstInAngleBrackets", u"Anna <+news@example.org>"_s, u"+news@example.org"_s},
        CleanupCase{"twoAddressesGiveTheFirst", u"a@example.org, b@example.org"_s, u"a@example.org"_s},
        CleanupCase{"trailingFullStopBelongsToTheAddress", u"Write to anna@example.org."_s,
                    u"anna@example.org."_s},
        CleanupCase{"hyphensAndUnderscores", u"<first_last-1@sub-domain.example.co.uk>"_s,
                    u"first_last-1@sub-domain.example.co.uk"_s},
        CleanupCase{"noAtSign", u"Anna Example"_s, QString()},
        CleanupCase{"noDotAfterTheAtSign", u"root@localhost"_s, QString()},
        CleanupCase{"dotOnlyAtTheEnd", u"anna@example."_s, QString()},
        CleanupCase{"empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<CleanupCase> &info) { return std::string(info.param.name); });

} // namespace
