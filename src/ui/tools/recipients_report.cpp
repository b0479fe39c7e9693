/*
 * Sorts a mailing's recipients by delivery state and renders the groups as a statistics line,
 * print pages and export text. buildRecipientGroups fills the groups; both renderers walk them
 * through groupsInOrder, which fixes the order Okay, Pending, Error and pairs each list with its
 * heading kind.
 */
#include "ui/tools/recipients_report.h"

#include "texts/composition.h"
#include "texts/say1.h"

namespace zelt::tools {

namespace {

const QString kLineEnd = QStringLiteral("\n");

struct Group
{
    // Points into the RecipientGroups handed to groupsInOrder, so a Group must not outlive that
    // object.
    const QStringList *addresses;
    texts::RecipientGroup kind;
};

QList<Group> groupsInOrder(const RecipientGroups &groups)
{
    return {{&groups.okay, texts::RecipientGroup::Succeeded},
            {&groups.pending, texts::RecipientGroup::Pending},
            {&groups.error, texts::RecipientGroup::Failed}};
}

} // namespace

RecipientGroups buildRecipientGroups(const QMap<QString, QString> &recipients)
{
    // The state words are fetched once, before the loop, and each value is compared with them
    // exactly.
    const QString okay = Say1::Okay();
    const QString pending = Say1::Pending();
    const QString error = Say1::Error();
    RecipientGroups groups;
    // QMap iterates in key order, so each group lists its addresses sorted; a value goes to the
    // first group, checked Okay, Pending, Error, whose word it equals.
    for (auto it = recipients.cbegin(); it != recipients.cend(); ++it) {
        if (it.value() == okay)
            groups.okay.append(it.key());
        else if (it.value() == pending)
            groups.pending.append(it.key());
        else if (it.value() == error)
            groups.error.append(it.key());
    }
    return groups;
}

QString recipientsStatisticsLine(const QString &statisticsTemplate, const QString &redidazAtatus,
                                 const QString &mailingOrigin, const QString &mailsTotal,
                                 const QString &mailsSent)
{
    return texts::fillArchiveStatisticsTemplate(statisticsTemplate,
                                                texts::recipientsWindowStateText(redidazAtatus, mailingOrigin),
                                                mailsTotal, mailsSent);
}

QStringList recipientPrintPages(const RecipientGroups &groups)
{
    QStringList pages;
    for (const Group &group : groupsInOrder(groups)) {
        qsizetype remaining = group.addresses->size();
        if (remaining == 0)
            continue;
        QString page = texts::recipientGroupHeading(group.kind) + kLineEnd + kLineEnd;
        // Pages fill from the group's last address backwards, and only the group's first page
        // carries the heading: 100 addresses give a page with the heading and addresses 100 down
        // to 27, then one with 26 down to 1.
        while (remaining > 0) {
            for (int n = 0; n < kAddressesPerPage && remaining > 0; ++n)
                page += group.addresses->at(--remaining) + kLineEnd;
            pages.append(page);
            page.clear();
        }
    }
    return pages;
}

QString recipientExportText(const RecipientGroups &groups)
{
    QString text;
    for (const Group &group : groupsInOrder(groups)) {
        if (group.addresses->isEmpty())
            continue;
        // Only the Succeeded heading skips the leading line end, so when the Okay group is empty
        // the text begins with a line end.
        if (group.kind != texts::RecipientGroup::Succeeded)
            text += kLineEnd;
        text += texts::recipientGroupHeading(group.kind) + kLineEnd + kLineEnd;
        for (const QString &address : *group.addresses)
            text += address + kLineEnd;
    }
    return text;
}

} // namespace zelt::tools
