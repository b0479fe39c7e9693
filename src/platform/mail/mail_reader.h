#pragma once

#include <QByteArray>
#include <QString>

namespace zelt::platform::mail {

// What the command-mail engine needs from one (possibly truncated) message.
struct MailContent
{
    // False when nothing could be parsed (empty input); the other fields are then empty.
    bool parsed = false;
    // Header values exactly as on the wire: not decoded, folding kept, the blank after
    // the colon and the final line end stripped. Empty when the header is missing.
    QByteArray rawSubject;
    QByteArray rawFrom;
    // The first text/plain and the first text/html body part that is not an attachment,
    // transfer encoding undone and converted from the part's charset.
    bool hasPlainBody = false;
    QString plainBody;
    bool hasHtmlBody = false;
    QString htmlBody;
};

// Reads messages with GMime. Safe to use from several threads at once (each call works
// on its own objects); never fails hard: garbage or a cut-off message gives what could
// be read.
class MailReader
{
public:
    // Parses the raw text of a whole message or of a TOP (header and the first lines,
    // possibly ending in the middle of a part).
    static MailContent read(const QByteArray &raw);
};

} // namespace zelt::platform::mail
