/*
 * Builds the HTML and plain-text snippets that let readers subscribe to or leave a list by e-mail.
 * Each snippet rests on an Action/List/Language subject from subscriptionSubject or
 * removalSubject, which mailUrl turns into a mailto URL. generateCode picks the snippet per
 * CodeTask, either wrapping the URL in a link or writing it into the script of a subscription
 * form. basicSubscriptionFormTemplate produces that form with the kPlaceholder line, so a form
 * handed in through CodeTexts must keep that line verbatim for the URL to be filled in.
 */
#include "ui/tools/code_generator.h"

#include <QStringList>
#include <QUrl>

namespace zelt::tools {

namespace {

const QString kLineEnd = QStringLiteral("\n");
// This must match the template's line character for character, spaces included; the template
// appends the ';' after it, so the replacement keeps the statement's semicolon.
const QString kPlaceholder = QStringLiteral("var MailURL = \"\"");

QString percentEncoded(const QString &text)
{
    // The second argument lists characters left as they are besides letters, digits and QUrl's
    // unreserved ones, so '@', '*' and ':' survive while a space becomes %20. The result is ASCII,
    // hence fromLatin1.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(".-_@*:")));
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The content of a double-quoted script string that reads as text.
QString scriptStringEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Quotes, backslashes and line breaks would end or break the literal. '<' and '>' become
        // \x3C and \x3E, so the text can never hold a literal </script> that closes the
        // surrounding script element.
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '"':
            escaped += QStringLiteral("\\\"");
            break;
        case '\'':
            escaped += QStringLiteral("\\'");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '<':
            escaped += QStringLiteral("\\x3C");
            break;
        case '>':
            escaped += QStringLiteral("\\x3E");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString link(const QString &href, const QString &text)
{
    return QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + text + QStringLiteral("</a>");
}

} // namespace

QString subscriptionSubject(const QString &listLabel, const QString &languageLabel)
{
    return QStringLiteral("Action:*RequestSubscription**List:*") + listLabel + QStringLiteral("**Language:*") +
           languageLabel + QStringLiteral("*");
}

QString removalSubject(const QString &listLabel, const QString &languageLabel)
{
    return QStringLiteral("Action:*RequestRemoval**List:*") + listLabel + QStringLiteral("**Language:*") +
           languageLabel + QStringLiteral("*");
}

QString mailUrl(const QString &address, const QString &subject)
{
    return QStringLiteral("mailto:") + percentEncoded(address) + QStringLiteral("?Subject=") +
           percentEncoded(subject);
}

QString basicSubscriptionFormTemplate()
{
    // Each row holds the visible label, the input's name and id, and its size attribute. The row
    // order is the order of the pipe-separated values in the URL.
    static const char *const fields[][3] = {
        {"Salutation:", "Salutation", "5"},        {"First name:", "FirstName", "30"},
        {"Last name:", "LastName", "30"},          {"Custom field 1:", "CustomField1", "30"},
        {"Custom field 2:", "CustomField2", "30"}, {"Custom field 3:", "CustomField3", "30"},
        {"Custom field 4:", "CustomField4", "30"}, {"Custom field 5:", "CustomField5", "30"},
        {"Custom field 6:", "CustomField6", "30"},
    };
    const QString statementIndent(8, QLatin1Char(' '));
    QStringList lines = {
        QStringLiteral("<script type=\"text/javascript\">"),
        QString(),
        QStringLiteral("    function ProcessMailForm(f)"),
        QStringLiteral("    {"),
        statementIndent + kPlaceholder + QLatin1Char(';'),
        statementIndent + QStringLiteral("MailURL += \"|\";"),
        statementIndent,
        statementIndent + QStringLiteral("// Alter the following lines in accordance with the changes you applied "
                                         "to the form, but always (!) keep the pipe symbols (|)."),
        statementIndent +
            QStringLiteral("// If you wish to skip a field, use an instruction like this: MailURL += \"|\";"),
        statementIndent + QStringLiteral("// Pipe symbols that have been typed in by the user are replaced with an "
                                         "exclamation mark (!). You may change this as desired."),
        statementIndent,
    };
    // One statement per field, in table order, appends the value followed by a pipe. Together with
    // the leading pipe, the URL ends as Subject=...|value1|...|value9|.
    for (const auto &field : fields)
        lines.append(statementIndent + QStringLiteral("MailURL += f.elements[\"") + QString::fromLatin1(field[1]) +
                     QStringLiteral("\"].value.replace(/\\|/g, \"!\") + \"|\";"));
    lines.append(statementIndent);
    lines.append(statementIndent + QStringLiteral("window.location.assign(MailURL);"));
    lines.append(QStringLiteral("    };"));
    lines.append(QString());
    lines.append(QStringLiteral("</script>"));
    lines.append(QString());
    lines.append(QStringLiteral("<br><br><form>"));
    lines.append(QString());
    for (int i = 0; i < int(std::size(fields)); ++i) {
        const QString name = QString::fromLatin1(fields[i][1]);
        // Rows 2 (last name) and 8 (custom field 6) close a group and get an extra break, which
        // separates the name fields from the custom fields and those from the button.
        const bool groupEnd = i == 2 || i == 8;
        lines.append(QStringLiteral("    ") + QString::fromLatin1(fields[i][0]) + QStringLiteral("&nbsp;<input name=\"") +
                     name + QStringLiteral("\" id=\"") + name + QStringLiteral("\" type=\"text\" size=\"") +
                     QString::fromLatin1(fields[i][2]) + QStringLiteral("\" maxlength=\"255\">") +
                     (groupEnd ? QStringLiteral("<br><br>") : QStringLiteral("<br>")));
    }
    lines.append(QStringLiteral("    <input type=\"button\" value=\"Send subscription request by e-mail...\" "
                                "onclick=\"ProcessMailForm(this.form)\">"));
    lines.append(QString());
    lines.append(QStringLiteral("</form><br><br>"));
    return lines.join(kLineEnd);
}

QString generateCode(CodeTask task, const QString &listLabel, const QString &languageLabel,
                     const QString &address, const CodeTexts &texts)
{
    switch (task) {
    case CodeTask::SubscriptionLink:
        return link(htmlEscaped(mailUrl(address, subscriptionSubject(listLabel, languageLabel))),
                    texts.clickHereSubscription);
    case CodeTask::SubscriptionForm: {
        QString form = texts.basicSubscriptionForm;
        // Only the first occurrence is replaced, and a form without the placeholder comes back
        // unchanged, with no URL in it.
        const qsizetype at = form.indexOf(kPlaceholder);
        if (at >= 0)
            form.replace(at, kPlaceholder.size(),
                         QStringLiteral("var MailURL = \"") +
                             scriptStringEscaped(mailUrl(address, subscriptionSubject(listLabel, languageLabel))) +
                             QLatin1Char('"'));
        return form;
    }
    case CodeTask::RemovalLink:
        return link(htmlEscaped(mailUrl(address, removalSubject(listLabel, languageLabel))),
                    texts.clickHereRemoval2);
    case CodeTask::TextRemovalNotice:
        // This is plain text, so the subject is not HTML-escaped; the tokens <.RemovalLink> and
        // <.SystemMailAccountAddress> stay in the output as literal text.
        return texts.clickHereRemoval1 + kLineEnd + kLineEnd + QStringLiteral("<.RemovalLink>") + kLineEnd +
               kLineEnd + texts.alternativeRemovalText1 + QStringLiteral(" <.SystemMailAccountAddress> ") +
               texts.alternativeRemovalText2 + kLineEnd + kLineEnd + removalSubject(listLabel, languageLabel) +
               kLineEnd;
    case CodeTask::HtmlRemovalNotice:
        // Here the token is the link target, and the subject is HTML-escaped because it lands in
        // markup.
        return link(QStringLiteral("<.RemovalLink>"), texts.clickHereRemoval2) + QStringLiteral("<br><br>") +
               texts.alternativeRemovalText1 + QStringLiteral(" <.SystemMailAccountAddress> ") +
               texts.alternativeRemovalText2 + QStringLiteral("<br><br>") +
               htmlEscaped(removalSubject(listLabel, languageLabel)) + QStringLiteral("<br>");
    }
    // Every case returns, so this line is reached only for a value outside the enumerators.
    return QString();
}

} // namespace zelt::tools
