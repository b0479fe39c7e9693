#pragma once

#include "waiting.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelt::test {

// The real mail servers of the test run (Dovecot, aiosmtpd, smtp-sink on 127.0.0.1),
// as described by the peers.env file that tests/peers/peers.py writes. All servers
// share one test user, one password and one Maildir.
struct TestPeers
{
    int pop3Port = 0;         // Dovecot, plain with STLS offered
    int pop3sPort = 0;        // Dovecot, implicit TLS
    int smtpPlainPort = 0;    // aiosmtpd, no TLS, AUTH allowed
    int smtpStarttlsPort = 0; // aiosmtpd, STARTTLS offered, AUTH after it
    int smtpsPort = 0;        // aiosmtpd, implicit TLS, AUTH
    int smtpNoAuthPort = 0;   // aiosmtpd, no TLS and no AUTH announced
    int sinkPort = 0;         // smtp-sink, discards everything, for throughput
    QString host;             // the name in the server certificate ("localhost"; 127.0.0.1 is not in it)
    QString caFile;           // the test CA that signed the server certificate
    QString user, password;   // for USER/PASS, APOP and SMTP AUTH alike
    QString maildir;          // the test user's Maildir, served by Dovecot, filled by aiosmtpd
    QString smtpJournal;      // one line per message aiosmtpd accepted: from<TAB>rcpt,rcpt<TAB>size
    QString runDir;
    uint mailUid = 0, mailGid = 0; // owner of the Maildir and its messages

    // Reads $ZELT_TEST_PEERS_ENV once; when the peers are not running it records a test
    // failure saying how to start them and returns nullptr.
    static const TestPeers *get();

    // Empties the test mailbox (new/, cur/ and tmp/) and the SMTP journal.
    void clearMailbox() const;
    // The recipient addresses of the messages aiosmtpd accepted since the journal was last emptied, in
    // the order it accepted them (a message to several recipients gives each of them).
    QStringList acceptedRecipients() const;
    // Stores the raw message bytes unchanged as a new message in the mailbox, owned by the
    // mail user. Returns the file's path, or an empty string (with a test failure) on error.
    QString deliver(const QByteArray &raw) const;
    // Number of messages in the mailbox (new/ and cur/).
    int mailboxCount() const;
    // Waits until the mailbox holds exactly n messages; false when timeoutMs passes first.
    bool waitForMailboxCount(int n, int timeoutMs = kStateWaitMs) const;
    // The raw bytes of every message in the mailbox, oldest first.
    QList<QByteArray> mailboxMessages() const;
};

} // namespace zelt::test
