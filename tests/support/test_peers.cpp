/*
 * Loads the mail peers' description once, from the key=value file named by ZELT_TEST_PEERS_ENV,
 * and gives tests helpers over the shared Maildir and the SMTP journal. load() gathers every
 * missing or bad entry into one message, and get() records that message as a test failure on each
 * call. deliver() writes a message through tmp/ into new/. messageFiles() lists new/ and cur/ in
 * name order for mailboxCount(), waitForMailboxCount() and mailboxMessages(). clearMailbox()
 * empties the Maildir and the journal, so later counts and recipients cover only mail that arrives
 * after it.
 */
#include "test_peers.h"
#include "waiting.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace zelt::test {

namespace {

// The start of both errors load() gives when it cannot reach the file: the variable is unset, or
// the file cannot be opened.
const char *const kNotRunning =
    "mail peers are not running: run the tests through ctest, or tests/peers/peers.py start DIR";

// Either peers or an error text: load() fills exactly one of them.
struct Loaded
{
    std::optional<TestPeers> peers;
    std::string error;
};

// Accepts only 1 to 65535. A missing key, a non-number or a value out of range appends a note to
// error and gives 0, so one message names every bad entry.
int portValue(const QHash<QString, QString> &values, const char *key, std::string &error)
{
    bool ok = false;
    const int port = values.value(QString::fromLatin1(key)).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        error += std::string(" ") + key + " is missing or not a port;";
        return 0;
    }
    return port;
}

// An empty value counts as missing. The empty value is still returned, and the caller decides by
// error alone.
QString textValue(const QHash<QString, QString> &values, const char *key, std::string &error)
{
    const QString value = values.value(QString::fromLatin1(key));
    if (value.isEmpty())
        error += std::string(" ") + key + " is missing;";
    return value;
}

Loaded load()
{
    Loaded result;
    const QString path = qEnvironmentVariable("ZELT_TEST_PEERS_ENV");
    if (path.isEmpty()) {
        result.error = std::string(kNotRunning) + " (ZELT_TEST_PEERS_ENV is not set)";
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = std::string(kNotRunning) + " (cannot read " + path.toStdString() + ": " +
                       file.errorString().toStdString() + ")";
        return result;
    }
    QHash<QString, QString> values;
    // Each line is trimmed and split at its first '=', so "PASSWORD=a=b" gives PASSWORD and "a=b".
    // Empty lines, '#' lines, lines without '=' and lines starting with '=' are skipped. A
    // repeated key replaces the earlier value.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        values.insert(line.left(eq), line.mid(eq + 1));
    }

    std::string error;
    TestPeers peers;
    peers.pop3Port = portValue(values, "POP3_PORT", error);
    peers.pop3sPort = portValue(values, "POP3S_PORT", error);
    peers.smtpPlainPort = portValue(values, "SMTP_PLAIN_PORT", error);
    peers.smtpStarttlsPort = portValue(values, "SMTP_STARTTLS_PORT", error);
    peers.smtpsPort = portValue(values, "SMTPS_PORT", error);
    peers.smtpNoAuthPort = portValue(values, "SMTP_NOAUTH_PORT", error);
    peers.sinkPort = portValue(values, "SINK_PORT", error);
    peers.host = textValue(values, "HOST", error);
    peers.caFile = textValue(values, "CA_FILE", error);
    peers.user = textValue(values, "USER", error);
    peers.password = textValue(values, "PASSWORD", error);
    peers.maildir = textValue(values, "MAILDIR", error);
    peers.smtpJournal = textValue(values, "SMTP_JOURNAL", error);
    peers.runDir = textValue(values, "RUN_DIR", error);
    bool uidOk = false, gidOk = false;
    // toUInt on an absent key gives 0 with ok false, so an absent key is reported rather than
    // taken as uid 0.
    peers.mailUid = values.value(QStringLiteral("MAIL_UID")).toUInt(&uidOk);
    peers.mailGid = values.value(QStringLiteral("MAIL_GID")).toUInt(&gidOk);
    if (!uidOk || !gidOk)
        error += " MAIL_UID or MAIL_GID is missing;";
    // Any collected note fails the whole load, so get() never hands out peers that are only partly
    // filled.
    if (!error.empty()) {
        result.error = "the mail peers' environment " + path.toStdString() + " is incomplete:" + error;
        return result;
    }
    result.peers = peers;
    return result;
}

// Maildir names begin with the delivery time (seconds, then zero-padded microseconds) for
// both writers, aiosmtpd and deliver(), so name order is arrival order.
QStringList messageFiles(const QString &maildir)
{
    QStringList files;
    // tmp/ is left out because a message there is not yet delivered.
    for (const char *sub : {"new", "cur"}) {
        const QDir dir(maildir + QLatin1Char('/') + QLatin1String(sub));
        for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot))
            files.append(dir.filePath(name));
    }
    // Sorted by file name, not by path, so entries of new/ and cur/ interleave by arrival. In cur/
    // a Maildir name gains a suffix after its unchanged prefix, which keeps the order.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('/'), -1) < b.section(QLatin1Char('/'), -1);
    });
    return files;
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string systemError(const char *what, const QString &path)
{
    return std::string(what) + " " + path.toStdString() + ": " + std::strerror(errno);
}

} // namespace

// The function-local static is loaded once per process, on first use, and the C++ runtime makes
// that thread-safe. A failed load is reported again on every call, so each test that needs the
// peers fails on its own.
const TestPeers *TestPeers::get()
{
    static const Loaded loaded = load();
    if (!loaded.peers) {
        ADD_FAILURE() << loaded.error;
        return nullptr;
    }
    return &*loaded.peers;
}

// QDir::Hidden also catches dot files. tmp/ is emptied too, so that leftovers of a broken delivery
// are removed.
void TestPeers::clearMailbox() const
{
    for (const char *sub : {"new", "cur", "tmp"}) {
        QDir dir(maildir + QLatin1Char('/') + QLatin1String(sub));
        for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!dir.remove(name))
                ADD_FAILURE() << "cannot remove " << dir.filePath(name).toStdString();
        }
    }
    // Opening with Truncate empties the journal, or creates it when it does not exist.
    QFile journal(smtpJournal);
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot empty " << smtpJournal.toStdString() << ": "
                      << journal.errorString().toStdString();
}

// A journal that cannot be opened gives an empty list and records no failure.
QStringList TestPeers::acceptedRecipients() const
{
    QFile journal(smtpJournal);
    QStringList accepted;
    if (!journal.open(QIODevice::ReadOnly))
        return accepted;
    // Only lines with exactly three tab fields count, which drops the empty piece after the final
    // newline. Example: "a@x\tb@y,c@y\t120" adds b@y and c@y; empty pieces between commas are
    // skipped.
    for (const QByteArray &line : journal.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            accepted += QString::fromUtf8(fields.at(1)).split(u',', Qt::SkipEmptyParts);
    }
    return accepted;
}

QString TestPeers::deliver(const QByteArray &raw) const
{
    // Shared by every call in the process and atomic, so two deliveries in the same microsecond
    // still get different names.
    static std::atomic<int> counter{0};
    const auto nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The name is seconds, a dot, "M" and the microseconds padded to six digits, then the pid and
    // the counter padded to six digits. Example: nowUs 5000042 gives "5.M000042P…". The leading
    // time makes name order match arrival order in messageFiles().
    const QString name = QStringLiteral("%1.M%2P%3Q%4.zelt-test")
                             .arg(nowUs / 1000000)
                             .arg(nowUs % 1000000, 6, 10, QLatin1Char('0'))
                             .arg(::getpid())
                             .arg(++counter, 6, 10, QLatin1Char('0'));
    const QString tmpPath = maildir + QStringLiteral("/tmp/") + name;
    const QString newPath = maildir + QStringLiteral("/new/") + name;
    const QByteArray tmpLocal = QFile::encodeName(tmpPath);

    // Written in tmp/ and renamed into new/, as a mail server delivers, so Dovecot never
    // sees half a message; owned by the mail user, or Dovecot cannot move it to cur/.
    const int fd = ::open(tmpLocal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes creation fail when the name already exists, so an existing file is never
    // overwritten.
    if (fd < 0) {
        ADD_FAILURE() << systemError("cannot create", tmpPath);
        return {};
    }
    bool ok = true;
    // Keeps writing until every byte is out, since write() may write fewer. EINTR retries, and a
    // result of 0 or an error ends the loop as a failure, so it cannot spin.
    for (qsizetype done = 0; ok && done < raw.size();) {
        const ssize_t n = ::write(fd, raw.constData() + done, size_t(raw.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    if (!ok)
        ADD_FAILURE() << systemError("cannot write", tmpPath);
    // Only root may give a file to another user. Under any other user the file keeps the writer as
    // its owner and no failure is recorded.
    if (ok && ::geteuid() == 0 && ::fchown(fd, mailUid, mailGid) != 0) {
        ADD_FAILURE() << systemError("cannot hand to the mail user", tmpPath);
        ok = false;
    }
    ::close(fd);
    // The rename stays inside the Maildir, so new/ shows either the whole message or nothing.
    if (ok && ::rename(tmpLocal.constData(), QFile::encodeName(newPath).constData()) != 0) {
        ADD_FAILURE() << systemError("cannot move into new/:", tmpPath);
        ok = false;
    }
    // Each failure path ends here. The tmp/ file is removed so that no partial message stays
    // behind, and the empty return marks the failure.
    if (!ok) {
        ::unlink(tmpLocal.constData());
        return {};
    }
    return newPath;
}

int TestPeers::mailboxCount() const
{
    return int(messageFiles(maildir).size());
}

// Waits for exact equality: a mailbox that already holds more than n keeps waiting until the
// limit.
bool TestPeers::waitForMailboxCount(int n, int timeoutMs) const
{
    return waitUntil([&] { return mailboxCount() == n; }, timeoutMs);
}

QList<QByteArray> TestPeers::mailboxMessages() const
{
    QList<QByteArray> messages;
    // Messages come in the order of messageFiles(), oldest first.
    for (const QString &path : messageFiles(maildir)) {
        QFile file(path);
        // Dovecot may move a message from new/ to cur/ between listing and reading.
        if (!file.open(QIODevice::ReadOnly)) {
            // The name as listed is taken without its folder. The search in cur/ matches that name
            // plus any suffix, and the first match is used.
            const QString name = path.section(QLatin1Char('/'), -1);
            const QStringList moved =
                QDir(maildir + QStringLiteral("/cur")).entryList({name + QStringLiteral("*")}, QDir::Files);
            if (!moved.isEmpty())
                file.setFileName(maildir + QStringLiteral("/cur/") + moved.first());
            // A message still unreadable after the search is skipped with a failure, so the list
            // can be shorter than mailboxCount().
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "cannot read " << path.toStdString() << ": "
                              << file.errorString().toStdString();
                continue;
            }
        }
        messages.append(file.readAll());
    }
    return messages;
}

} // namespace zelt::test
