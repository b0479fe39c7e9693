// Opt-in and opt-out confirmations: the checks against profile, list and pending entry, and the token
// that the confirmation request carried in its subject.

#include "command_mail_fixture.h"

#include "mail/confirmation_token.h"
#include "remote/command_mail_data.h"

using namespace Qt::StringLiterals;
using RemoteManagement::CommandMailVerdict;
namespace key = zelt::remote::key;
namespace counter = zelt::remote::counter;

namespace zelt::test {
namespace {

// What the subject carries after its list field.
enum class Token
{
    Valid,       // the token of the named address, list, action and pending entry date
    ValidUpper,  // the same in capital hex digits
    None,        // no token at all, as the unprotected subject line reads
    OtherList,   // the token of another list of the same profile
    OtherDate,   // the token of an entry dated otherwise
    OtherAction, // the opt-out token on an opt-in confirmation and the other way round
    Detached,    // the valid token, but not right after the list field
};

struct ConfirmationCase
{
    const char *name;
    QString from;
    QString address; // named in the subject
    bool optIn;
    QString list;
    Token token;
    CommandMailVerdict verdict;
    QVariantMap data; // every key besides "Subject" and "CommandMail"
    QString counter;
};

void PrintTo(const ConfirmationCase &row, std::ostream *out)
{
    *out << row.name;
}

const QString kOtherDate = u"2024-05-02 10:00:00"_s;
const QVariant kSet = true;

QString subjectOf(const ConfirmationCase &row)
{
    const QString action = QLatin1StringView(row.optIn ? zelt::mail::kOptInConfirmationAction
                                                       : zelt::mail::kOptOutConfirmationAction);
    const QString otherAction = QLatin1StringView(row.optIn ? zelt::mail::kOptOutConfirmationAction
                                                            : zelt::mail::kOptInConfirmationAction);
    const QString valid = zelt::mail::confirmationToken(row.address, row.list, action, kEntryDate);
    const QString line =
        u"Subscriber:*"_s + row.address + u"**Action:*"_s + action + u"**List:*"_s + row.list;
    switch (row.token) {
    case Token::Valid:
        return u"Re: "_s + line + u"**Token:*"_s + valid + u'*';
    case Token::ValidUpper:
        return line + u"**Token:*"_s + valid.toUpper() + u'*';
    case Token::None:
        return line + u'*';
    case Token::OtherList:
        return line + u"**Token:*"_s +
               zelt::mail::confirmationToken(row.address, u"MyNews"_s, action, kEntryDate) + u'*';
    case Token::OtherDate:
        return line + u"**Token:*"_s +
               zelt::mail::confirmationToken(row.address, row.list, action, kOtherDate) + u'*';
    case Token::OtherAction:
        return line + u"**Token:*"_s +
               zelt::mail::confirmationToken(row.address, row.list, otherAction, kEntryDate) + u'*';
    case Token::Detached:
        return line + u"* Token:*"_s + valid + u'*';
    }
    return {};
}

class Confirmations : public CommandMailTest, public ::testing::WithParamInterface<ConfirmationCase>
{
};

TEST_P(Confirmations, checkTheEntryAndTheToken)
{
    const ConfirmationCase &row = GetParam();
    Recognition result = recognize(mail(row.from, subjectOf(row)));
    EXPECT_EQ(result.verdict, row.verdict) << result.databaseError.toStdString();
    EXPECT_EQ(result.data.value(key::CommandMail).toString(),
              row.optIn ? zelt::remote::kind::OptInRequest : zelt::remote::kind::OptOutRequest);
    result.data.remove(key::Subject);
    result.data.remove(key::CommandMail);
    EXPECT_EQ(result.data, row.data);
    EXPECT_EQ(result.counters, countersWith(row.counter));
}

const QString kBert = u"bert@example.org"_s;
const QString kCarl = u"carl@example.org"_s;

QVariantMap named(const QString &address, const QString &list)
{
    return {{key::Recipient, address}, {key::MailingList, list}};
}

QVariantMap with(QVariantMap data, const QVariantMap &more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Confirmations,
    ::testing::Values(
        ConfirmationCase{"optInOfAPendingSubscription", kBert, kBert, true, u"News"_s, Token::Valid,
                         CommandMailVerdict::Accepted,
                         with(named(kBert, u"News"_s), {{key::Language, u"English"_s}}),
                         counter::OptInRequests},
        ConfirmationCase{"optOutOfAPendingRemovalKeepsAnEmptyLanguage", kCarl, kCarl, false, u"News"_s,
                         Token::Valid, CommandMailVerdict::Accepted,
                         with(named(kCarl, u"News"_s), {{key::Language, QString()}}),
                         counter::OptOutRequests},
        ConfirmationCase{"disabledProfileConfirmsLikeAnyOther", u"emil@example.org"_s, u"emil@example.org"_s,
                         true, u"News"_s, Token::Valid, CommandMailVerdict::Accepted,
                         with(named(u"emil@example.org"_s, u"News"_s), {{key::Language, u"English"_s}}),
                         counter::OptInRequests},
        ConfirmationCase{
            "tokenInCapitals", kBert, kBert, true, u"News"_s, Token::ValidUpper, CommandMailVerdict::Accepted,
            with(named(kBert, u"News"_s), {{key::Language, u"English"_s}}), counter::OptInRequests},
        // The list is closed to command mails now, though the entry is pending: an error, and no task.
        ConfirmationCase{
            "internalListWithAPendingEntry", kCarl, kCarl, true, u"Intern"_s, Token::Valid,
            CommandMailVerdict::Accepted,
            with(named(kCarl, u"Intern"_s),
                 {{key::Language, QString()}, {key::ErrorFlag, kSet}, {key::ErrorMessage, kNoListText}}),
            counter::UnknownMessages}),
    [](const ::testing::TestParamInfo<ConfirmationCase> &info) { return std::string(info.param.name); });

// The token ignores the letter case of the address, and so do the profile checks and the search for the
// entry it was made for: a subject that spells the stored address otherwise confirms like the stored
// spelling.
INSTANTIATE_TEST_SUITE_P(
    LetterCase, Confirmations,
    ::testing::Values(ConfirmationCase{"subjectSpellsTheAddressInOtherCase", u"BERT@example.org"_s,
                                       u"Bert@Example.ORG"_s, true, u"News"_s, Token::Valid,
                                       CommandMailVerdict::Accepted,
                                       with(named(u"Bert@Example.ORG"_s, u"News"_s), {{key::Language, u"English"_s}}),
                                       counter::OptInRequests},
                      ConfirmationCase{"optOutInCapitals", u"CARL@EXAMPLE.ORG"_s, u"CARL@EXAMPLE.ORG"_s, false,
                                       u"News"_s, Token::Valid, CommandMailVerdict::Accepted,
                                       with(named(u"CARL@EXAMPLE.ORG"_s, u"News"_s), {{key::Language, QString()}}),
                                       counter::OptOutRequests}),
    [](const ::testing::TestParamInfo<ConfirmationCase> &info) { return std::string(info.param.name); });

// Without a pending entry there is no token to match, so these are refused as well as wrong; the data
// keep the errors the checks found, and no language.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Confirmations,
    ::testing::Values(
        ConfirmationCase{"withoutToken", kBert, kBert, true, u"News"_s, Token::None,
                         CommandMailVerdict::Refused, named(kBert, u"News"_s), counter::SecurityAlerts},
        ConfirmationCase{"tokenOfAnotherList", kBert, kBert, true, u"News"_s, Token::OtherList,
                         CommandMailVerdict::Refused, named(kBert, u"News"_s), counter::SecurityAlerts},
        ConfirmationCase{"tokenOfAnotherEntryDate", kBert, kBert, true, u"News"_s, Token::OtherDate,
                         CommandMailVerdict::Refused, named(kBert, u"News"_s), counter::SecurityAlerts},
        ConfirmationCase{"tokenOfTheOtherAction", kCarl, kCarl, false, u"News"_s, Token::OtherAction,
                         CommandMailVerdict::Refused, named(kCarl, u"News"_s), counter::SecurityAlerts},
        ConfirmationCase{"tokenNotRightAfterTheList", kBert, kBert, true, u"News"_s, Token::Detached,
                         CommandMailVerdict::Refused, named(kBert, u"News"_s), counter::SecurityAlerts},
        ConfirmationCase{"forAnotherAddressThanTheSender", u"anna@example.org"_s, kBert, true, u"News"_s,
                         Token::Valid, CommandMailVerdict::Refused, named(kBert, u"News"_s),
                         counter::SecurityAlerts},
        ConfirmationCase{"entryAlreadyConfirmed", u"anna@example.org"_s, u"anna@example.org"_s, true,
                         u"News"_s, Token::Valid, CommandMailVerdict::Refused,
                         with(named(u"anna@example.org"_s, u"News"_s),
                              {{key::ErrorFlag, kSet}, {key::ErrorMessage, kIllogicalText}}),
                         counter::SecurityAlerts},
        ConfirmationCase{
            "optOutOfAPendingSubscription", kBert, kBert, false, u"News"_s, Token::Valid,
            CommandMailVerdict::Refused,
            with(named(kBert, u"News"_s), {{key::ErrorFlag, kSet}, {key::ErrorMessage, kIllogicalText}}),
            counter::SecurityAlerts},
        // The entry must name the list exactly: a pending removal from MyNews is none from News.
        ConfirmationCase{"pendingEntryOfALongerLabel", u"fritz@example.org"_s, u"fritz@example.org"_s, false,
                         u"News"_s, Token::Valid, CommandMailVerdict::Refused,
                         with(named(u"fritz@example.org"_s, u"News"_s),
                              {{key::ErrorFlag, kSet}, {key::ErrorMessage, kIllogicalText}}),
                         counter::SecurityAlerts},
        ConfirmationCase{"noProfile", u"zoe@example.org"_s, u"zoe@example.org"_s, true, u"News"_s,
                         Token::Valid, CommandMailVerdict::Refused,
                         with(named(u"zoe@example.org"_s, u"News"_s),
                              {{key::ErrorFlag, kSet},
                               {key::UnsafeErrorFlag, kSet},
                               {key::ErrorMessage, kNoProfileText + kIllogicalText}}),
                         counter::SecurityAlerts},
        ConfirmationCase{"noProfileAndNoList", u"zoe@example.org"_s, u"zoe@example.org"_s, false, u"Nope"_s,
                         Token::Valid, CommandMailVerdict::Refused,
                         with(named(u"zoe@example.org"_s, u"Nope"_s),
                              {{key::ErrorFlag, kSet},
                               {key::UnsafeErrorFlag, kSet},
                               {key::ErrorMessage, kNoProfileText + kNoListText + kIllogicalText}}),
                         counter::SecurityAlerts}),
    [](const ::testing::TestParamInfo<ConfirmationCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zelt::test
