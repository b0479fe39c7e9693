// Subjects to kinds, and each kind's branch: the command-mail data, the counter and the verdict, on real
// encrypted databases.

#include "command_mail_fixture.h"

#include "platform/app_state.h"
#include "remote/command_mail_data.h"
#include "storage/sql/connection.h"

using namespace Qt::StringLiterals;
using RemoteManagement::CommandMailVerdict;
namespace key = zelt::remote::key;
namespace kind = zelt::remote::kind;
namespace counter = zelt::remote::counter;

namespace zelt::test {
namespace {

// ---- classification -------------------------------------------------------------------------------

struct ClassificationCase
{
    // Printed by PrintTo and returned by the instantiation's name lambda as the generated test
    // name. It must therefore be unique within the instantiation and made only of letters, digits
    // and underscores, or gtest rejects it.
    const char *name;
    // The subject exactly as the mail carries it, passed to mail() unchanged: it may hold reply
    // prefixes, trailing text, line breaks, folds or RFC 2047 encoded words, which the recognition
    // must decode before it looks for a command.
    QString subject;
    // The kind:: constant that must appear under key::CommandMail after recognition, including the
    // fallback kinds for returned and unrecognised mails.
    QString kind;
    QString list; // expected "MailingList"; ignored for returned and unknown mails
};

// gtest finds this PrintTo overload by argument-dependent lookup and uses it whenever it prints a
// parameter, as in failure messages. Printing only the case name keeps those messages readable;
// without it gtest would dump the struct as raw bytes.
void PrintTo(const ClassificationCase &row, std::ostream *out)
{
    *out << row.name;
}

// Well-formed subscription command reused by several cases. Each keyword ends in a colon and its
// value sits between single stars, and the fields are separated by a doubled star. The
// emptyListLabel and missingClosingStar cases show that an empty value or a missing final star
// breaks the match. The B-word cases base64-encode this same string, so their decoded subject
// equals it.
const QString kSubscribe = u"Action:*RequestSubscription**List:*News**Language:*Deutsch*"_s;

// Parameterised fixture: gtest builds a new CommandMailTest for every ClassificationCase, so each
// subject is recognised with its own fixture set-up.
class Classification : public CommandMailTest, public ::testing::WithParamInterface<ClassificationCase>
{
};

// Checks only the kind and the list; verdicts, counters and the other data keys are left to the
// Branches cases. For returned and unknown mails the MailingList key must be absent, not merely
// empty, so an empty list entry written for them would fail here.
TEST_P(Classification, decodedSubjectDecidesTheKind)
{
    // GetParam returns the case gtest holds for this test, bound by const reference.
    const ClassificationCase &row = GetParam();
    // The sender names the address of the subject lines below, so no confirmation is refused for that.
    const Recognition result = recognize(mail(u"Anna <anna@example.org>"_s, row.subject));
    // value().toString() gives an empty string for a missing key, so a mail that ends without any
    // CommandMail entry fails here unless the expected kind is also empty.
    EXPECT_EQ(result.data.value(key::CommandMail).toString(), row.kind);
    // Only command kinds carry a list, so the list is compared for them and must be missing for
    // the two fallback kinds. The unbraced if/else holds exactly one expectation per branch.
    if (row.kind != kind::ReturnedMail && row.kind != kind::UnknownMail)
        EXPECT_EQ(result.data.value(key::MailingList).toString(), row.list);
    else
        EXPECT_FALSE(result.data.contains(key::MailingList));
}

// The lambda turns each case's name into the test name, for example
// Subjects/Classification.decodedSubjectDecidesTheKind/plainSubscription. Together the cases show
// these rules. Reply prefixes and trailing text around a command are tolerated, and so is a
// command on a later line. Keywords match in any letter case, while the list value keeps its case.
// A command wins over a bounce word. A broken command falls through to bounce detection. Bounce
// words also match inside longer words and in capitals, but "Failure" alone is no bounce word.
// Text produced by a failed decode is never searched for a command.
INSTANTIATE_TEST_SUITE_P(
    Subjects, Classification,
    ::testing::Values(
        ClassificationCase{"plainSubscription", kSubscribe, kind::RequestSubscription, u"News"_s},
        ClassificationCase{"replyPrefixAndTrailingText",
                           u"Re: AW: "_s + kSubscribe + u" (sent from my phone)"_s, kind::RequestSubscription,
                           u"News"_s},
        ClassificationCase{"wholeLineInLowerCaseKeepsTheGroupsCase",
                           u"action:*requestremoval**list:*MyNews**language:*deutsch*"_s,
                           kind::RequestRemoval1, u"MyNews"_s},
        ClassificationCase{"mixedCaseKeywords", u"ACTION:*RequestRemoval**LIST:*News**Language:*Deutsch*"_s,
                           kind::RequestRemoval1, u"News"_s},
        ClassificationCase{"removalLink", u"Subscriber:*anna@example.org**Action:*RemovalLink**List:*News*"_s,
                           kind::RequestRemoval2, u"News"_s},
        ClassificationCase{"optInConfirmation",
                           u"Subscriber:*anna@example.org**Action:*OptInConfirmation**List:*News*"_s,
                           kind::OptInRequest, u"News"_s},
        ClassificationCase{"optOutConfirmation",
                           u"Subscriber:*anna@example.org**Action:*OptOutConfirmation**List:*News*"_s,
                           kind::OptOutRequest, u"News"_s},
        ClassificationCase{"wholeLineAsOneQWord",
                           u"=?UTF-8?Q?Action:*RequestSubscription**List:*News**Language:*Deutsch*?="_s,
                           kind::RequestSubscription, u"News"_s},
        ClassificationCase{"wholeLineAsOneBWord",
                           u"=?utf-8?b?"_s + QString::fromLatin1(kSubscribe.toUtf8().toBase64()) + u"?="_s,
                           kind::RequestSubscription, u"News"_s},
        ClassificationCase{
            "foldedAcrossTwoQWords",
            u"=?UTF-8?Q?Action:*RequestRemoval**List:*Ne?=\r\n =?UTF-8?Q?ws**Language:*Deutsch*?="_s,
            kind::RequestRemoval1, u"News"_s},
        ClassificationCase{"emptyListLabel",
                           u"Action:*RequestSubscription**List:***Language:*Deutsch*"_s,
                           kind::UnknownMail,
                           {}},
        ClassificationCase{"missingClosingStar",
                           u"Action:*RequestRemoval**List:*News**Language:*Deutsch"_s,
                           kind::UnknownMail,
                           {}},
        ClassificationCase{"missingClosingStarWithBounceWord",
                           u"Returned to sender: Action:*RequestRemoval**List:*News**Language:*Deutsch"_s,
                           kind::ReturnedMail,
                           {}},
        ClassificationCase{"commandBeatsBounceWord", u"Undelivered Mail: "_s + kSubscribe,
                           kind::RequestSubscription, u"News"_s},
        ClassificationCase{
            "bounceWordInsideALongerWord", u"Undeliverable: your message"_s, kind::ReturnedMail, {}},
        ClassificationCase{"germanBounce", u"Zustellung FEHLGESCHLAGEN"_s, kind::ReturnedMail, {}},
        ClassificationCase{
            "failureInOtherWords", u"Delivery Status Notification (Failure)"_s, kind::UnknownMail, {}},
        ClassificationCase{"emptySubject", QString(), kind::UnknownMail, {}},
        ClassificationCase{"commandOnTheSecondLine",
                           u"Hello\nAction:*RequestRemoval**List:*News**Language:*x*"_s,
                           kind::RequestRemoval1, u"News"_s},
        // Decoding failures: whatever comes out of them is never searched for a command.
        ClassificationCase{"plainTextBeforeBWords",
                           u"Action:*RequestSubscription**List:*News**Language:* =?UTF-8?B?RGV1dHNjaCo=?="_s,
                           kind::UnknownMail,
                           {}},
        ClassificationCase{"invalidBase64HidingACommand",
                           u"=?UTF-8?B?"_s + QString::fromLatin1(kSubscribe.toUtf8().toBase64()) + u"!?="_s,
                           kind::UnknownMail,
                           {}},
        ClassificationCase{"bytesInvalidInTheirCharset",
                           u"=?UTF-8?Q?Action:*RequestSubscription**List:*News**Language:*Deutsch*=FF?="_s,
                           kind::UnknownMail,
                           {}}),
    [](const ::testing::TestParamInfo<ClassificationCase> &info) { return std::string(info.param.name); });

// ---- branches ---------------------------------------------------------------------------------------

struct BranchCase
{
    // As in ClassificationCase: shown by PrintTo and used as the generated test name, so it must
    // be unique across all three Branches instantiations' own prefixes.
    const char *name;
    // The From header given to mail(). The cases use a display name with an address, a bare
    // address, a name with no address, and the empty group syntax. Only the last two leave
    // Recipient as an empty string.
    QString from;
    // Built by subscribe, removal or removalLink for command cases. For bounce and unknown cases
    // it is plain text, whose words alone choose ReturnedMail or UnknownMail.
    QString subject;
    // Plain-text body, which bounce cases search first for the returned address. The first address
    // found wins, so in the first bounce case the second failed address is ignored.
    QString plain;
    QString html;
    // Expected verdict. Every Refused case here pairs with counter::SecurityAlerts, while Accepted
    // cases count a request, a returned message or an unknown message.
    CommandMailVerdict verdict;
    // Every key the data must hold besides "Subject" and "CommandMail", and nothing else.
    QVariantMap data;
    // The one counter that rises.
    QString counter;
};

// Same printer as for ClassificationCase, so gtest failure output names the branch case instead of
// dumping its bytes.
void PrintTo(const BranchCase &row, std::ostream *out)
{
    *out << row.name;
}

// A sender the cases treat as known. Its subscriptions set no CreateNewUserProfileFlag, and an
// unknown language is replaced by its stored Deutsch.
const QString kAnna = u"Anna <anna@example.org>"_s;

// Builds a subscription subject. The tail is appended right after the language's closing star.
// Example: subscribe("News", "English", "|a|b|") gives
// "Action:*RequestSubscription**List:*News**Language:*English*|a|b|", whose bar-separated tail
// becomes profile fields for a new address.
QString subscribe(const QString &list, const QString &language, const QString &tail = {})
{
    // The closing star is appended as a single character before the tail, so a tail containing its
    // own star, as in starInsideTheLanguageStartsTheTail, shifts where the language ends.
    return u"Action:*RequestSubscription**List:*"_s + list + u"**Language:*"_s + language + u'*' + tail;
}

// Same field layout as subscribe with the RequestRemoval action and no tail. The Classification
// cases expect this form to be kind::RequestRemoval1.
QString removal(const QString &list, const QString &language)
{
    // No tail parameter exists here; every removal case ends its subject at the language's closing
    // star.
    return u"Action:*RequestRemoval**List:*"_s + list + u"**Language:*"_s + language + u'*';
}

// Puts the Subscriber field before the action. The cases expect kind::RequestRemoval2, with the
// address from the subject, not the sender, as Recipient. A sender that differs from it, or a
// subscriber value with a leading blank, is refused.
QString removalLink(const QString &address, const QString &list)
{
    // The address is inserted verbatim, so any blank passed in stays inside the stars and reaches
    // Recipient unchanged.
    return u"Subscriber:*"_s + address + u"**Action:*RemovalLink**List:*"_s + list + u'*';
}

// Expected value for every flag key. The map comparison in fillDataCountAndDecide requires each
// set flag to compare equal to this true value.
const QVariant kSet = true;

// Parameterised fixture shared by the three instantiations below. Each case gets its own
// CommandMailTest, so a counter rise or data change from one case cannot leak into the next.
class Branches : public CommandMailTest, public ::testing::WithParamInterface<BranchCase>
{
};

// Checks the verdict, the complete remaining data map and the counters of one recognised mail
// against a BranchCase.
TEST_P(Branches, fillDataCountAndDecide)
{
    // The case is owned by gtest for the whole test and read through this reference.
    const BranchCase &row = GetParam();
    // Both bodies go to mail(). Only the bounce cases fill them, so command and unknown cases pass
    // two empty strings.
    Recognition result = recognize(mail(row.from, row.subject, row.plain, row.html));
    // On a mismatch the database error text is printed, so a case that unexpectedly ends with
    // CommandMailVerdict::DatabaseError shows its cause.
    EXPECT_EQ(result.verdict, row.verdict) << result.databaseError.toStdString();
    // Subject and CommandMail are dropped because BranchCase.data lists every key except these
    // two. Kinds are covered by the Classification cases.
    result.data.remove(key::Subject);
    result.data.remove(key::CommandMail);
    // QVariantMap equality compares keys and values in both directions, so an unexpected flag, a
    // missing Language or an extra profile field fails the case.
    EXPECT_EQ(result.data, row.data);
    // countersWith is given the case's single counter name; the counters must match the result it
    // builds for that one counter exactly, not just contain it.
    EXPECT_EQ(result.counters, countersWith(row.counter));
}

// New addresses get CreateNewUserProfileFlag and fields from the tail between the first and tenth
// bar. "|a|b|c|d|e|f|g|h|" has nine bars and yields none. In "x|a|…|k|", x and everything after i
// are dropped. Empty fields are skipped: "|Mrs||||||||Z|" fills only 1 and 9. Known addresses
// ignore the tail. An unknown or internal list still gives Accepted, with ErrorFlag, kNoListText
// and UnknownMessages, and adds UnsafeErrorFlag for a new address. An unknown language becomes
// English for new addresses and the profile's language for known ones. A refused mail keeps its
// list and error but gets no Language.
INSTANTIATE_TEST_SUITE_P(
    SubscriptionRequests, Branches,
    ::testing::Values(BranchCase{"newAddressWithProfileTail",
                                 u"Eva Berg <eva@example.org>"_s,
                                 subscribe(u"News"_s, u"Deutsch"_s, u"|Mrs|Eva|Berg|||||||"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::CreateNewUserProfileFlag, kSet},
                                  {key::profileData(1), u"Mrs"_s},
                                  {key::profileData(2), u"Eva"_s},
                                  {key::profileData(3), u"Berg"_s}},
                                 counter::RequestSubscriptions},
                      BranchCase{"knownAddressIgnoresTheTail",
                                 kAnna,
                                 subscribe(u"MyNews"_s, u"Deutsch"_s, u"|Mrs|Eva|Berg|||||||"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"MyNews"_s},
                                  {key::Language, u"Deutsch"_s}},
                                 counter::RequestSubscriptions},
                      BranchCase{"newAddressWithoutTail",
                                 u"eva@example.org"_s,
                                 subscribe(u"News"_s, u"English"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s},
                                  {key::CreateNewUserProfileFlag, kSet}},
                                 counter::RequestSubscriptions},
                      BranchCase{"tailWithNineBarsGivesNoFields",
                                 u"eva@example.org"_s,
                                 subscribe(u"News"_s, u"English"_s, u"|a|b|c|d|e|f|g|h|"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s},
                                  {key::CreateNewUserProfileFlag, kSet}},
                                 counter::RequestSubscriptions},
                      BranchCase{"tailFieldsBetweenFirstAndTenthBar",
                                 u"eva@example.org"_s,
                                 subscribe(u"News"_s, u"English"_s, u"x|a|b|c|d|e|f|g|h|i|j|k|"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s},
                                  {key::CreateNewUserProfileFlag, kSet},
                                  {key::profileData(1), u"a"_s},
                                  {key::profileData(2), u"b"_s},
                                  {key::profileData(3), u"c"_s},
                                  {key::profileData(4), u"d"_s},
                                  {key::profileData(5), u"e"_s},
                                  {key::profileData(6), u"f"_s},
                                  {key::profileData(7), u"g"_s},
                                  {key::profileData(8), u"h"_s},
                                  {key::profileData(9), u"i"_s}},
                                 counter::RequestSubscriptions},
                      BranchCase{"internalListIsNoSuchList",
                                 kAnna,
                                 subscribe(u"Intern"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"Intern"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText}},
                                 counter::UnknownMessages},
                      BranchCase{"unknownListFromNewAddressIsUnsafe",
                                 u"eva@example.org"_s,
                                 subscribe(u"Nope"_s, u"Deutsch"_s, u"|Mrs||||||||Z|"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"Nope"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::CreateNewUserProfileFlag, kSet},
                                  {key::profileData(1), u"Mrs"_s},
                                  {key::profileData(9), u"Z"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::UnsafeErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText}},
                                 counter::UnknownMessages},
                      BranchCase{"unknownLanguageOfNewAddressBecomesTheDefault",
                                 u"eva@example.org"_s,
                                 subscribe(u"News"_s, u"Klingon"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s},
                                  {key::CreateNewUserProfileFlag, kSet}},
                                 counter::RequestSubscriptions},
                      BranchCase{"unknownLanguageOfKnownAddressBecomesTheProfiles",
                                 kAnna,
                                 subscribe(u"MyNews"_s, u"Klingon"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"MyNews"_s},
                                  {key::Language, u"Deutsch"_s}},
                                 counter::RequestSubscriptions},
                      BranchCase{"existingLanguageOtherThanTheProfilesStays",
                                 kAnna,
                                 subscribe(u"MyNews"_s, u"English"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"MyNews"_s},
                                  {key::Language, u"English"_s}},
                                 counter::RequestSubscriptions},
                      BranchCase{"unknownListAndLanguage",
                                 kAnna,
                                 subscribe(u"Nope"_s, u"Klingon"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"Nope"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText}},
                                 counter::UnknownMessages},
                      BranchCase{"starInsideTheLanguageStartsTheTail",
                                 u"eva@example.org"_s,
                                 subscribe(u"News"_s, u"Deu"_s, u"tsch*|a|b|c|d|e|f|g|h|i|"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"eva@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s},
                                  {key::CreateNewUserProfileFlag, kSet},
                                  {key::profileData(1), u"a"_s},
                                  {key::profileData(2), u"b"_s},
                                  {key::profileData(3), u"c"_s},
                                  {key::profileData(4), u"d"_s},
                                  {key::profileData(5), u"e"_s},
                                  {key::profileData(6), u"f"_s},
                                  {key::profileData(7), u"g"_s},
                                  {key::profileData(8), u"h"_s},
                                  {key::profileData(9), u"i"_s}},
                                 counter::RequestSubscriptions},
                      BranchCase{"refusedKeepsWhatWasWrittenAndNoLanguage",
                                 u"dora@example.org"_s,
                                 subscribe(u"Nope"_s, u"Klingon"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Refused,
                                 {{key::Recipient, u"dora@example.org"_s},
                                  {key::MailingList, u"Nope"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText}},
                                 counter::SecurityAlerts}),
    [](const ::testing::TestParamInfo<BranchCase> &info) { return std::string(info.param.name); });

// Removals are accepted without error when the sender has an entry for the list, even a pending
// one or one under a disabled profile. Error texts are concatenated in a fixed order:
// kNoProfileText, then kNoListText, then kIllogicalText. The list name must match an entry
// exactly: a longer label, a "%" pattern or quotes match nothing. A missing profile adds
// UnsafeErrorFlag. Removal links take the profile's language, which may be empty. A link for
// another address is refused without error keys.
INSTANTIATE_TEST_SUITE_P(
    RemovalRequests, Branches,
    ::testing::Values(BranchCase{"bySubscriber",
                                 kAnna,
                                 removal(u"News"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"Deutsch"_s}},
                                 counter::RequestRemovals},
                      BranchCase{"pendingEntriesCountAsSubscribed",
                                 u"bert@example.org"_s,
                                 removal(u"News"_s, u"English"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"bert@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s}},
                                 counter::RequestRemovals},
                      BranchCase{"disabledProfilePasses",
                                 u"emil@example.org"_s,
                                 removal(u"News"_s, u"English"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"emil@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s}},
                                 counter::RequestRemovals},
                      BranchCase{"noProfile",
                                 u"zoe@example.org"_s,
                                 removal(u"News"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"zoe@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::UnsafeErrorFlag, kSet},
                                  {key::ErrorMessage, kNoProfileText + kIllogicalText}},
                                 counter::UnknownMessages},
                      BranchCase{"noProfileNoListAndUnknownLanguage",
                                 u"zoe@example.org"_s,
                                 removal(u"Nope"_s, u"Klingon"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"zoe@example.org"_s},
                                  {key::MailingList, u"Nope"_s},
                                  {key::Language, u"English"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::UnsafeErrorFlag, kSet},
                                  {key::ErrorMessage, kNoProfileText + kNoListText + kIllogicalText}},
                                 counter::UnknownMessages},
                      BranchCase{"internalListWithAnEntry",
                                 u"carl@example.org"_s,
                                 removal(u"Intern"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"carl@example.org"_s},
                                  {key::MailingList, u"Intern"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText}},
                                 counter::UnknownMessages},
                      // The entry must name the list exactly: a subscription to Newsletter is none to News.
                      BranchCase{"longerLabelIsNoSubscription",
                                 u"fritz@example.org"_s,
                                 removal(u"News"_s, u"English"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"fritz@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"English"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kIllogicalText}},
                                 counter::UnknownMessages},
                      BranchCase{"likeWildcardMatchesNoEntry",
                                 kAnna,
                                 removal(u"N%"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"N%"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText + kIllogicalText}},
                                 counter::UnknownMessages},
                      BranchCase{"quoteInTheListIsJustText",
                                 kAnna,
                                 removal(u"News' OR '1'='1"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"News' OR '1'='1"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::ErrorMessage, kNoListText + kIllogicalText}},
                                 counter::UnknownMessages},
                      BranchCase{"unknownLanguageBecomesTheProfiles",
                                 kAnna,
                                 removal(u"News"_s, u"Klingon"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"Deutsch"_s}},
                                 counter::RequestRemovals},
                      BranchCase{"senderWithoutAddress",
                                 u"Anna"_s,
                                 removal(u"News"_s, u"Deutsch"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, QString()},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"Deutsch"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::UnsafeErrorFlag, kSet},
                                  {key::ErrorMessage, kNoProfileText + kIllogicalText}},
                                 counter::UnknownMessages},
                      BranchCase{"removalLinkTakesTheProfilesLanguage",
                                 kAnna,
                                 removalLink(u"anna@example.org"_s, u"News"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"anna@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, u"Deutsch"_s}},
                                 counter::RequestRemovals},
                      BranchCase{"removalLinkForProfileWithoutLanguage",
                                 u"carl@example.org"_s,
                                 removalLink(u"carl@example.org"_s, u"News"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Accepted,
                                 {{key::Recipient, u"carl@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::Language, QString()}},
                                 counter::RequestRemovals},
                      BranchCase{"removalLinkForAnotherAddressIsRefused",
                                 u"bert@example.org"_s,
                                 removalLink(u"anna@example.org"_s, u"News"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Refused,
                                 {{key::Recipient, u"anna@example.org"_s}, {key::MailingList, u"News"_s}},
                                 counter::SecurityAlerts},
                      BranchCase{"removalLinkAddressWithBlankIsRefused",
                                 kAnna,
                                 removalLink(u" anna@example.org"_s, u"News"_s),
                                 {},
                                 {},
                                 CommandMailVerdict::Refused,
                                 {{key::Recipient, u" anna@example.org"_s},
                                  {key::MailingList, u"News"_s},
                                  {key::ErrorFlag, kSet},
                                  {key::UnsafeErrorFlag, kSet},
                                  {key::ErrorMessage, kNoProfileText + kIllogicalText}},
                                 counter::SecurityAlerts}),
    [](const ::testing::TestParamInfo<BranchCase> &info) { return std::string(info.param.name); });

// A bounce takes the first address in the plain body, then in the HTML body, keeping its capitals
// and any plus part. A profile found through that address supplies the language; otherwise English
// and an unsafe no-profile error apply. With no address in either body, the sender becomes
// Recipient. Bounces naming the system mailbox or a refused profile are refused. Unknown mails use
// the sender's profile language or English. A subject that fails to decode is treated as an
// unknown mail.
INSTANTIATE_TEST_SUITE_P(
    ReturnedAndUnknownMails, Branches,
    ::testing::Values(
        BranchCase{"bounceTakesTheFirstAddressOfThePlainBody",
                   u"MAILER-DAEMON@mx.example.net"_s,
                   u"Undelivered Mail Returned to Sender"_s,
                   u"Could not deliver to anna@example.org.\r\nAlso failed: bert@example.org\r\n"_s,
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"anna@example.org"_s}, {key::Language, u"Deutsch"_s}},
                   counter::ReturnedMessages},
        BranchCase{"bounceFallsBackToTheHtmlBody",
                   u"MAILER-DAEMON@mx.example.net"_s,
                   u"Returned to sender"_s,
                   u"Sorry.\r\n"_s,
                   u"<p>failed: <b>&lt;fritz@example.org&gt;</b></p>"_s,
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"fritz@example.org"_s}, {key::Language, u"English"_s}},
                   counter::ReturnedMessages},
        BranchCase{"bounceInAngleBrackets",
                   u"postmaster@mx.example.net"_s,
                   u"Unzustellbar"_s,
                   u"Recipient: <bert@example.org>"_s,
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"bert@example.org"_s}, {key::Language, u"English"_s}},
                   counter::ReturnedMessages},
        BranchCase{"bounceWithoutAddressTakesTheSender",
                   u"Mail Delivery <mailer-daemon@mx.example.net>"_s,
                   u"Undeliverable"_s,
                   u"Something went wrong."_s,
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"mailer-daemon@mx.example.net"_s},
                    {key::Language, u"English"_s},
                    {key::ErrorFlag, kSet},
                    {key::UnsafeErrorFlag, kSet},
                    {key::ErrorMessage, kNoProfileText}},
                   counter::UnknownMessages},
        // The address keeps its capitals and still names the subscriber's profile.
        BranchCase{"bounceAddressKeepsItsCapitals",
                   u"mailer-daemon@mx.example.net"_s,
                   u"Undeliverable"_s,
                   u"To: ANNA@EXAMPLE.ORG"_s,
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"ANNA@EXAMPLE.ORG"_s}, {key::Language, u"Deutsch"_s}},
                   counter::ReturnedMessages},
        // A "+" in the returned address belongs to it: the bounce never names another subscriber.
        BranchCase{"bounceAddressKeepsItsPlusPart",
                   u"mailer-daemon@mx.example.net"_s,
                   u"Undeliverable"_s,
                   u"failed: ann+news@example.org"_s,
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"ann+news@example.org"_s},
                    {key::Language, u"English"_s},
                    {key::ErrorFlag, kSet},
                    {key::UnsafeErrorFlag, kSet},
                    {key::ErrorMessage, kNoProfileText}},
                   counter::UnknownMessages},
        BranchCase{"bodiesJoinWithoutSeparator",
                   u"mailer-daemon@mx.example.net"_s,
                   u"Undeliverable"_s,
                   u"failed: anna@example.org"_s,
                   u"net"_s,
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"anna@example.orgnet"_s},
                    {key::Language, u"English"_s},
                    {key::ErrorFlag, kSet},
                    {key::UnsafeErrorFlag, kSet},
                    {key::ErrorMessage, kNoProfileText}},
                   counter::UnknownMessages},
        BranchCase{"bounceForTheSystemMailboxIsRefused",
                   u"mailer-daemon@mx.example.net"_s,
                   u"Undeliverable"_s,
                   u"To: system@zelt.example"_s,
                   {},
                   CommandMailVerdict::Refused,
                   {{key::Recipient, u"system@zelt.example"_s},
                    {key::ErrorFlag, kSet},
                    {key::UnsafeErrorFlag, kSet},
                    {key::ErrorMessage, kNoProfileText}},
                   counter::SecurityAlerts},
        BranchCase{"bounceForABlockedProfileIsRefused",
                   u"mailer-daemon@mx.example.net"_s,
                   u"Undeliverable"_s,
                   u"To: dora@example.org"_s,
                   {},
                   CommandMailVerdict::Refused,
                   {{key::Recipient, u"dora@example.org"_s}},
                   counter::SecurityAlerts},
        BranchCase{"unknownMailFromAProfile",
                   kAnna,
                   u"Hello there"_s,
                   {},
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"anna@example.org"_s}, {key::Language, u"Deutsch"_s}},
                   counter::UnknownMessages},
        BranchCase{"unknownMailFromANewAddress",
                   u"zoe@example.org"_s,
                   u"Hello there"_s,
                   {},
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"zoe@example.org"_s},
                    {key::Language, u"English"_s},
                    {key::ErrorFlag, kSet},
                    {key::UnsafeErrorFlag, kSet},
                    {key::ErrorMessage, kNoProfileText}},
                   counter::UnknownMessages},
        BranchCase{"unknownMailWithoutSenderAddress",
                   u"undisclosed-recipients:;"_s,
                   u"Hello there"_s,
                   {},
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, QString()},
                    {key::Language, u"English"_s},
                    {key::ErrorFlag, kSet},
                    {key::UnsafeErrorFlag, kSet},
                    {key::ErrorMessage, kNoProfileText}},
                   counter::UnknownMessages},
        // The checks come first for an unknown mail: a refused one collects no error.
        BranchCase{"unknownMailFromTheAdministratorIsRefused",
                   u"ADMIN@zelt.example"_s,
                   u"Hello there"_s,
                   {},
                   {},
                   CommandMailVerdict::Refused,
                   {{key::Recipient, u"ADMIN@zelt.example"_s}},
                   counter::SecurityAlerts},
        BranchCase{"undecodableSubjectIsAnUnknownMail",
                   kAnna,
                   u"=?UTF-8?B?QWN0aW9uOi*?="_s,
                   {},
                   {},
                   CommandMailVerdict::Accepted,
                   {{key::Recipient, u"anna@example.org"_s}, {key::Language, u"Deutsch"_s}},
                   counter::UnknownMessages}),
    [](const ::testing::TestParamInfo<BranchCase> &info) { return std::string(info.param.name); });

// ---- sequences and failures -------------------------------------------------------------------------

TEST_F(CommandMailTest, aProfileWrittenEarlierInTheRunIsSeen)
{
    // The subscription task of an earlier mail wrote the profile in the run's open transaction.
    addProfile(u"eva@example.org"_s, QString(), u"English"_s);
    // This tail would give profile fields and a new-profile flag to an unknown address, as
    // newAddressWithProfileTail shows. Here addProfile ran first in the same test, so recognition
    // must find the profile.
    const Recognition result =
        recognize(mail(u"eva@example.org"_s, subscribe(u"News"_s, u"Deutsch"_s, u"|Mrs|Eva|Berg|||||||"_s)));
    // Verdict is Accepted.
    EXPECT_EQ(result.verdict, CommandMailVerdict::Accepted);
    // No new-profile flag: the profile written by addProfile made the address known.
    EXPECT_FALSE(result.data.contains(key::CreateNewUserProfileFlag));
    // Profile field 1 would hold the tail's first value for a new address; its absence shows the
    // tail was ignored as for a known address.
    EXPECT_FALSE(result.data.contains(key::profileData(1)));
}

// A request from the subscriber's address in other letters is his: no second profile is made for it, and
// his stored language answers when the subject names an unknown one.
TEST_F(CommandMailTest, aProfileIsFoundWhateverTheLetterCaseOfTheSender)
{
    // The stored language Deutsch is what the unknown language in the subject must fall back to
    // for either spelling of the sender.
    addProfile(u"eva@example.org"_s, QString(), u"Deutsch"_s);
    // Two spellings that differ from the stored address only in letter case. Both must map to the
    // profile stored in lower case.
    for (const QString &sender : {u"Eva@Example.org"_s, u"EVA@EXAMPLE.ORG"_s}) {
        // Adds the current sender to every failure message in the loop, which tells the two
        // iterations apart.
        SCOPED_TRACE(sender.toStdString());
        // The subject carries a profile tail and an unknown language, so both the new-profile path
        // and the language fallback are exercised.
        const Recognition result =
            recognize(mail(sender, subscribe(u"News"_s, u"Klingon"_s, u"|Mrs|Eva|Berg|||||||"_s)));
        // Verdict must be Accepted for both spellings.
        EXPECT_EQ(result.verdict, CommandMailVerdict::Accepted);
        // Both spellings must count as the existing profile, so no new-profile flag and no second
        // profile appear.
        EXPECT_FALSE(result.data.contains(key::CreateNewUserProfileFlag));
        // No profile field 1, so the tail was ignored as it is for any known address.
        EXPECT_FALSE(result.data.contains(key::profileData(1)));
        // The unknown language is replaced by the stored profile language, not by English.
        EXPECT_EQ(result.data.value(key::Language).toString(), u"Deutsch"_s);
    }
}

// Contrast with unknownMailWithoutSenderAddress, which is accepted under the fixture's settings.
// Emptying this one setting turns the same kind of mail into a refusal with a security alert,
// matching the test's name.
TEST_F(CommandMailTest, emptyOwnAddressRefusesASenderWithoutAddress)
{
    // Sets the configuration value read during recognition for this test only through the
    // fixture-visible App configuration; the empty QString is the case under test.
    App::ConfigDetails().set(u"CopiesOfCommandMailRepliesRecipient"_s, QString());
    // The empty group syntax gives the sender no address at all.
    const Recognition result = recognize(mail(u"undisclosed-recipients:;"_s, u"Hello"_s));
    // Verdict must be Refused.
    EXPECT_EQ(result.verdict, CommandMailVerdict::Refused);
    // Exactly the security-alert counter rises, as for the other refusals.
    EXPECT_EQ(result.counters, countersWith(counter::SecurityAlerts));
}

// The same new address and unknown subject get English in unknownMailFromANewAddress. Here no
// language is marked default, so the Language value must still be written, but empty.
TEST_F(CommandMailTest, withoutDefaultLanguageTheLanguageIsEmpty)
{
    // Clears the default mark on every language row. ASSERT stops the test if the statement fails,
    // since the checks below would then prove nothing.
    ASSERT_TRUE(m_databases.mailingLanguages().execute(u"UPDATE Languages SET DefaultLanguage = 'FALSE'"_s));
    // New address, unknown subject: the path that normally takes the default language.
    const Recognition result = recognize(mail(u"zoe@example.org"_s, u"Hello"_s));
    // Verdict must be Accepted.
    EXPECT_EQ(result.verdict, CommandMailVerdict::Accepted);
    // Asserted separately because value() also returns an empty string for a missing key. This
    // checks that Language is present rather than left out.
    ASSERT_TRUE(result.data.contains(key::Language));
    // The empty string is the Language value when no default language exists.
    EXPECT_EQ(result.data.value(key::Language).toString(), QString());
}

// A failing query must end recognition with the DatabaseError verdict before any counter is
// touched.
TEST_F(CommandMailTest, aFailedSelectStopsTheMailWithoutCounting)
{
    // Closing the mailing-list connection makes the first statement on it fail. A removal request
    // reads that database to look for the sender's entry.
    m_databases.mailingLists().close();
    // A removal from a known sender, which succeeds with RequestRemovals when the lists database
    // is open.
    const Recognition result = recognize(mail(kAnna, removal(u"News"_s, u"Deutsch"_s)));
    // Verdict must be DatabaseError.
    EXPECT_EQ(result.verdict, CommandMailVerdict::DatabaseError);
    // Only the prefix is compared, since the rest of the text comes from the failed statement. The
    // whole text is printed if the prefix differs.
    EXPECT_TRUE(result.databaseError.startsWith(u"DB engine error... "_s))
        << result.databaseError.toStdString();
    // countersWith with no counter name is the expected state when nothing was counted.
    EXPECT_EQ(result.counters, countersWith(QString()));
}

// Checks that a mail parsed by MailReader from its raw source is recognised like one built with
// mail().
TEST_F(CommandMailTest, aMailReadFromItsSourceIsRecognised)
{
    // A folded subject in two encoded words, as a mail program sends it, through the mail reader; the
    // blank before each word goes with it.
    const QByteArray raw = "From: =?UTF-8?Q?Anna_M=C3=BCller?= <anna@example.org>\r\n"
                           "To: system@zelt.example\r\n"
                           "Subject: Re: =?UTF-8?Q?Action:*RequestRemoval**List:*News**?=\r\n"
                           " =?UTF-8?Q?Language:*Deutsch*?=\r\n"
                           "\r\n"
                           "Please remove me.\r\n";
    // MailReader::read parses the raw bytes, including the folded Subject header and the encoded
    // display name, into the mail value that recognize takes.
    const Recognition result = recognize(platform::mail::MailReader::read(raw));
    // Verdict must be Accepted.
    EXPECT_EQ(result.verdict, CommandMailVerdict::Accepted);
    // The stored subject is the decoded one, with the blank before each encoded word dropped. "Re:
    // " followed by two encoded words becomes "Re:" plus both decoded halves with no space at the
    // fold. The command stays contiguous and still matches.
    EXPECT_EQ(result.data.value(key::Subject).toString(),
              u"Re:Action:*RequestRemoval**List:*News**Language:*Deutsch*"_s);
    // The "Re:" prefix and the fold do not stop the removal from being recognised as
    // kind::RequestRemoval1.
    EXPECT_EQ(result.data.value(key::CommandMail).toString(), kind::RequestRemoval1);
    // Exactly the removal counter rises, as in the bySubscriber branch case with the same sender
    // and command.
    EXPECT_EQ(result.counters, countersWith(counter::RequestRemovals));
}

} // namespace
} // namespace zelt::test
