#pragma once

#include <QString>

namespace zelt::platform::mail {

// The mail adapter's own settings. This is the only place that reads them; every
// client takes a fresh copy when it is created, so a change affects later clients.
struct MailSettings
{
    // Extra CA bundle (PEM) that replaces curl's default trust store when set
    // (environment ZELT_MAIL_CA_FILE). Empty: the system CA store.
    QString caFile;
    // When true (environment ZELT_MAIL_TRANSCRIPT=1), clients created without a
    // transcript sink write their redacted transcript to the "zelt.mail.transcript"
    // logging category.
    bool transcriptToLog = false;

    // Reads the settings from the environment now.
    static MailSettings current();
};

} // namespace zelt::platform::mail
