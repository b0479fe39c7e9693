#pragma once

#include <QString>

// The code generator's five outputs without its window. Each leads a reader to send a command mail to
// the system mail account with a command subject that remote management recognises.
//
// Labels and the address are escaped for the place they go to: in a mailto URL every character but
// ASCII letters, digits and ".-_@*:" is percent-encoded (UTF-8); inside an HTML attribute or text the
// markup characters are written as entities; inside the script's string literal quotes, backslashes and
// line ends are escaped. Labels and addresses of ASCII letters, digits and ".-_@*:" come out exactly as
// typed.
namespace zelt::tools {

enum class CodeTask
{
    SubscriptionLink = 1,
    SubscriptionForm = 2,
    RemovalLink = 3,
    TextRemovalNotice = 4,
    HtmlRemovalNotice = 5,
};

// "Action:*RequestSubscription**List:*" + list + "**Language:*" + language + "*".
QString subscriptionSubject(const QString &listLabel, const QString &languageLabel);
// "Action:*RequestRemoval**List:*" + list + "**Language:*" + language + "*".
QString removalSubject(const QString &listLabel, const QString &languageLabel);
// "mailto:" + address + "?Subject=" + subject, both percent-encoded for the URL.
QString mailUrl(const QString &address, const QString &subject);

// The English default of the subscription form: 40 lines joined by "\n", without a final line end.
QString basicSubscriptionFormTemplate();

// The texts of the window's constants an output uses, in the current language.
struct CodeTexts
{
    QString clickHereSubscription;
    QString clickHereRemoval1;
    QString clickHereRemoval2;
    QString alternativeRemovalText1;
    QString alternativeRemovalText2;
    QString basicSubscriptionForm;
};

// The output of a task for a list, a language and the system mail account's address.
QString generateCode(CodeTask task, const QString &listLabel, const QString &languageLabel,
                     const QString &address, const CodeTexts &texts);

} // namespace zelt::tools
