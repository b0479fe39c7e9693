#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The recipients window's groups, statistics line, printed pages and export text, without the window.
namespace zelt::tools {

// The addresses of one mailing by delivery state, each group in the dictionary's order. A value that is
// none of the three state words belongs to no group.
struct RecipientGroups
{
    QStringList okay;
    QStringList pending;
    QStringList error;
};

RecipientGroups buildRecipientGroups(const QMap<QString, QString> &recipients);

// The statistics line: the template split at its digits 1, 2 and 3, filled with the state word (and
// " (scheduler)" for a scheduled mailing), the total as handed over and sent x 100 / total without its
// fraction (0 for a total of 0); empty when a translated template lacks the digits.
QString recipientsStatisticsLine(const QString &statisticsTemplate, const QString &redidazAtatus,
                                 const QString &mailingOrigin, const QString &mailsTotal,
                                 const QString &mailsSent);

// Addresses per printed page.
inline constexpr int kAddressesPerPage = 74;

// The printed pages: each non-empty group in the order Okay, Pending, Error begins on a new page with
// its heading and an empty line; a page holds up to 74 addresses, taken from the last of the group to
// the first. Every line ends with a line end.
QStringList recipientPrintPages(const RecipientGroups &groups);

// The export: for each non-empty group the heading (after a line end for the Pending and Error groups),
// an empty line, then its addresses in order, each line ended by a line end.
QString recipientExportText(const RecipientGroups &groups);

} // namespace zelt::tools
