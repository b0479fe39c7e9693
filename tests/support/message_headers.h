#pragma once

#include <QByteArray>
#include <QDateTime>

namespace zelt::test {

// The value of the first header of that name in a message source (letter case ignored, folds
// unfolded); null when the source has none.
QByteArray sourceHeader(const QByteArray &source, const QByteArray &name);

// Checks that the source carries exactly one Date, in RFC 5322 form and within a minute of now, and
// exactly one Message-ID of the form "<local@domain>" with the given domain. Returns the Message-ID.
QByteArray expectDateAndMessageId(const QByteArray &source, const QByteArray &domain);

} // namespace zelt::test
