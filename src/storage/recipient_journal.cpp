#include "storage/recipient_journal.h"

#include "platform/secret_keys.h"
#include "storage/database_files.h"
#include "storage/mail_address.h"
#include "storage/sql/connection.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace zelt::storage {
namespace {

using sql::Connection;
using sql::RecordSet;

const QString kSucceeded = QStringLiteral("SUCCESS");
const QString kFailed = QStringLiteral("FAILED");


// Keeps the connection's error for the caller, then undoes its open transaction (which clears it there).
bool fail(Connection &connection, JournalError *error)
{
    if (error) {
        error->code = connection.errorCode();
        error->message = connection.errorMessage();
    }
    connection.rollback();
    return false;
}

// Folds one mailing's answered messages into its row. False on a database error.
bool foldIntoRow(Connection &archive, const QString &identifier, const QList<JournalLine> &entries)
{
    RecordSet row = archive.select(QStringLiteral("SELECT rowid AS ArchiveRow, RecipientsPending, "
                                                  "RecipientsSuccess, RecipientsFailed FROM Archive "
                                                  "WHERE Identifier = ? LIMIT 1"),
                                   {identifier});
    if (archive.hasError())
        return false;
    if (row.eof())
        return true;

    // An address answered twice (possible only across an interrupted run) keeps its latest outcome.
    QList<JournalLine> latest;
    QSet<QString> answered;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (!answered.contains(it->address)) {
            answered.insert(it->address);
            latest.append(*it);
        }
    }
    std::reverse(latest.begin(), latest.end());

    // The columns of a large mailing are megabytes: each stored text is let go as soon as its new one is
    // made, and the succeeded column grows in place, so a fold holds little more than one row at a time.
    const qint64 rowid = row.integer(QStringLiteral("ArchiveRow"));
    QString pending = row.field(QStringLiteral("RecipientsPending"));
    QString success = row.field(QStringLiteral("RecipientsSuccess"));
    QString failed = row.field(QStringLiteral("RecipientsFailed"));
    row = RecordSet();
    pending = recipientColumnWithout(std::exchange(pending, {}), answered);
    failed = recipientColumnWithout(std::exchange(failed, {}), answered);
    for (const JournalLine &entry : std::as_const(latest))
        (entry.succeeded ? success : failed).append(entry.address).append(u'|');

    const qsizetype sent = recipientColumnCount(success) + recipientColumnCount(failed);
    const qsizetype total = recipientColumnCount(pending) + sent;
    return archive.execute(
        QStringLiteral("UPDATE Archive SET RecipientsPending = ?, RecipientsSuccess = ?, "
                       "RecipientsFailed = ?, MailsTotal = ?, MailsSent = ? WHERE rowid = ?"),
        {std::exchange(pending, {}), std::exchange(success, {}), std::exchange(failed, {}),
         QString::number(total), QString::number(sent), rowid});
}

// The mark of one side: the last journal line folded into it (0 before the first).
qint64 sideMark(Connection &connection)
{
    return connection.select(QStringLiteral("SELECT MAX(LastSequence) AS Last FROM RecipientJournalMark"))
        .integer(QStringLiteral("Last"));
}

// Moves a side's mark, inside the connection's transaction.
bool setSideMark(Connection &connection, qint64 last)
{
    return connection.execute(QStringLiteral("DELETE FROM RecipientJournalMark")) &&
           connection.execute(QStringLiteral("INSERT INTO RecipientJournalMark (LastSequence) VALUES (?)"),
                              {last});
}

// --- The file ---------------------------------------------------------------------------------------
// Each line is base64 of nonce (12 bytes), AES-256-GCM ciphertext and tag (16 bytes) of
// "sequence<TAB>identifier<TAB>address<TAB>S|F": the addresses stay as protected as in the databases.
// The line key is derived from the databases' key and never written anywhere.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const char kKeyLabel[] = "zelt recipient journal line key";

QByteArray lineKey()
{
    const QByteArray base = platform::databaseKey();
    if (base.isEmpty())
        return {};
    QByteArray key(32, Qt::Uninitialized);
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), base.constData(), int(base.size()),
              reinterpret_cast<const unsigned char *>(kKeyLabel), sizeof(kKeyLabel) - 1,
              reinterpret_cast<unsigned char *>(key.data()), &size) ||
        size != 32)
        return {};
    return key;
}

struct CipherContext
{
    CipherContext() : ctx(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext &) = delete;
    CipherContext &operator=(const CipherContext &) = delete;
    EVP_CIPHER_CTX *ctx;
};

QByteArray sealLine(const QByteArray &key, const QByteArray &plain)
{
    QByteArray sealed(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    if (RAND_bytes(out, kNonceSize) != 1)
        return {};
    CipherContext cipher;
    int written = 0;
    int last = 0;
    if (!cipher.ctx ||
        EVP_EncryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), out) != 1 ||
        EVP_EncryptUpdate(cipher.ctx, out + kNonceSize, &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.ctx, out + kNonceSize + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, out + kNonceSize + plain.size()) != 1)
        return {};
    return sealed.toBase64() + '\n';
}

// The line's content, or false when it is not a whole line sealed with this key (the torn end of a
// killed run).
bool openLine(const QByteArray &key, QByteArrayView line, JournalLine *decoded)
{
    const auto base64 = QByteArray::fromBase64Encoding(line.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!base64 || base64.decoded.size() < kNonceSize + kTagSize)
        return false;
    const QByteArray &sealed = base64.decoded;
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    const int plainSize = int(sealed.size()) - kNonceSize - kTagSize;
    QByteArray plain(plainSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    CipherContext cipher;
    int written = 0;
    int last = 0;
    QByteArray tag = sealed.right(kTagSize);
    if (!cipher.ctx ||
        EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), in) != 1 ||
        EVP_DecryptUpdate(cipher.ctx, out, &written, in + kNonceSize, plainSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.ctx, out + written, &last) != 1)
        return false;
    const QList<QByteArray> fields = plain.split('\t');
    bool number = false;
    if (fields.size() != 4 || (fields[3] != "S" && fields[3] != "F"))
        return false;
    decoded->sequence = fields[0].toLongLong(&number);
    decoded->identifier = QString::fromUtf8(fields[1]);
    decoded->address = QString::fromUtf8(fields[2]);
    decoded->succeeded = fields[3] == "S";
    return number;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fileFailure(const QString &what, int code, JournalError *error)
{
    if (error) {
        error->code = code;
        error->message = QStringLiteral("the journal file could not be ") + what + QStringLiteral(": ") +
                         systemError(code);
    }
    return false;
}

// Reads the whole lines after *offset into *lines and moves *offset past them; a missing file has none.
// A line still being written (no line end yet) is left for the next read.
bool readLines(int fd, qint64 *offset, QList<JournalLine> *lines, JournalError *error)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return fileFailure(QStringLiteral("read"), errno, error);
    // Read no further than the size: a device in the file's place (a test's failing disk) has no end.
    const qint64 size = info.st_size;
    if (size < *offset)
        *offset = 0; // emptied since the last read
    if (size == *offset)
        return true;
    QByteArray data(size - *offset, Qt::Uninitialized);
    qint64 got = 0;
    while (got < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + got, size_t(data.size() - got), off_t(*offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fileFailure(QStringLiteral("read"), errno, error);
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    const qsizetype end = data.lastIndexOf('\n');
    if (end < 0)
        return true;
    const QByteArray key = lineKey();
    if (key.isEmpty())
        return fileFailure(QStringLiteral("read"), EACCES, error);
    qsizetype start = 0;
    while (start <= end) {
        const qsizetype lineEnd = data.indexOf('\n', start);
        JournalLine line;
        if (openLine(key, QByteArrayView(data).sliced(start, lineEnd - start), &line))
            lines->append(line);
        start = lineEnd + 1;
    }
    *offset += end + 1;
    return true;
}

class OpenFile
{
public:
    explicit OpenFile(int flags) : m_fd(::open(QFile::encodeName(recipientJournalPath()).constData(),
                                               flags | O_CLOEXEC, 0600)) {}
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Every line of the file; a missing file has none.
bool readAllLines(QList<JournalLine> *lines, JournalError *error)
{
    OpenFile file(O_RDONLY);
    if (file.fd() < 0)
        return errno == ENOENT || fileFailure(QStringLiteral("opened"), errno, error);
    qint64 offset = 0;
    return readLines(file.fd(), &offset, lines, error);
}

// --- Folding ----------------------------------------------------------------------------------------

// The processor time the calling thread has used, in microseconds: what a fold costs the core, without
// the time it waits for the disk or for other processes.
qint64 threadProcessorMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Applies the score step of every line after the scores' mark and moves the mark, in one transaction of
// the profiles file.
bool applyScores(Connection &profiles, const QList<JournalLine> &lines, JournalError *error)
{
    if (!profiles.begin())
        return fail(profiles, error);
    const qint64 mark = sideMark(profiles);
    if (profiles.hasError())
        return fail(profiles, error);
    // The steps of one address are applied in journal order: clamping makes the order matter.
    QStringList order;
    QHash<QString, QList<int>> steps;
    qint64 last = mark;
    for (const JournalLine &line : lines) {
        if (line.sequence <= mark)
            continue;
        auto found = steps.find(line.address);
        if (found == steps.end()) {
            order.append(line.address);
            found = steps.insert(line.address, {});
        }
        found->append(line.succeeded ? kDeliverabilityAccepted : kDeliverabilityRefused);
        last = line.sequence;
    }
    if (last == mark) {
        profiles.rollback(); // nothing was written; ends the transaction begun above
        return true;
    }
    for (const QString &address : std::as_const(order)) {
        RecordSet profile = profiles.select(QStringLiteral("SELECT rowid AS ProfileRow, Deliverability FROM "
                                                           "UserProfiles WHERE ") +
                                                kProfileByAddress + QStringLiteral(" LIMIT 1"),
                                            {address});
        if (profiles.hasError())
            return fail(profiles, error);
        if (profile.eof())
            continue; // no profile with that address: nothing to move, as for a single adjustment
        QString score = profile.field(QStringLiteral("Deliverability"));
        for (int delta : steps.value(address))
            score = QString::number(adjustedDeliverability(score, delta));
        profiles.execute(QStringLiteral("UPDATE UserProfiles SET Deliverability = ? WHERE rowid = ?"),
                         {score, profile.integer(QStringLiteral("ProfileRow"))});
    }
    setSideMark(profiles, last);
    if (!profiles.commit())
        return fail(profiles, error);
    return true;
}

} // namespace

QString recipientJournalPath()
{
    return QDir(databaseFolder()).filePath(QStringLiteral("RecipientJournal.dat"));
}

qint64 nextJournalSequence(Connection &archive, Connection &profiles, QString *fileError)
{
    const qint64 archiveMark = sideMark(archive);
    if (archive.hasError())
        return -1;
    const qint64 scoreMark = sideMark(profiles);
    if (profiles.hasError())
        return -1;
    QList<JournalLine> lines;
    JournalError error;
    if (!readAllLines(&lines, &error)) {
        if (fileError)
            *fileError = error.message;
        return -1;
    }
    qint64 last = std::max(archiveMark, scoreMark);
    for (const JournalLine &line : std::as_const(lines))
        last = std::max(last, line.sequence);
    return last + 1;
}

RecipientJournalWriter::~RecipientJournalWriter()
{
    close();
}

bool RecipientJournalWriter::open(QString *error)
{
    close();
    m_key = lineKey();
    if (m_key.isEmpty()) {
        *error = QStringLiteral("the journal file has no key");
        return false;
    }
    m_fd = ::open(QFile::encodeName(recipientJournalPath()).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // The shared lock tells a complete fold that the file is in use and must not be emptied.
    if (m_fd < 0 || ::flock(m_fd, LOCK_SH) != 0) {
        *error = QStringLiteral("the journal file could not be opened: ") + systemError(errno);
        close();
        return false;
    }
    // A line cut off by a killed run gets its end, so that it does not swallow the next line.
    struct stat info{};
    char lastByte = '\n';
    if (::fstat(m_fd, &info) == 0 && info.st_size > 0) {
        OpenFile reader(O_RDONLY);
        if (reader.fd() >= 0 && ::pread(reader.fd(), &lastByte, 1, info.st_size - 1) == 1 && lastByte != '\n' &&
            ::write(m_fd, "\n", 1) != 1) {
            *error = QStringLiteral("the journal file could not be written: ") + systemError(errno);
            close();
            return false;
        }
    }
    return true;
}

bool RecipientJournalWriter::append(qint64 sequence, const QString &identifier, const QString &address,
                                    RecipientOutcome outcome, int *errorCode, QString *errorMessage)
{
    const QByteArray plain = QByteArray::number(sequence) + '\t' + identifier.toUtf8() + '\t' +
                             address.toUtf8() + '\t' + (outcome == RecipientOutcome::Succeeded ? "S" : "F");
    const QByteArray line = sealLine(m_key, plain);
    int code = EIO;
    if (m_fd >= 0 && !line.isEmpty()) {
        ssize_t written;
        do
            written = ::write(m_fd, line.constData(), size_t(line.size()));
        while (written < 0 && errno == EINTR);
        if (written == line.size())
            return true;
        code = written < 0 ? errno : ENOSPC;
    }
    *errorCode = code;
    *errorMessage = QStringLiteral("the journal file could not be written: ") + systemError(code);
    return false;
}

void RecipientJournalWriter::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // also drops the lock
    m_fd = -1;
    m_key.clear();
}

// Folds every line after the archive's mark into the archive rows and moves the mark, in one transaction
// of the archive file. While sending, the rows wait unless every row with waiting answers is due.
bool RecipientJournalFold::foldIntoArchive(Connection &archive, Scope scope, JournalError *error)
{
    const qint64 now = platform::ticks();
    const qint64 processorStart = threadProcessorMicroseconds();
    if (!archive.begin())
        return fail(archive, error);
    const qint64 mark = sideMark(archive);
    if (archive.hasError())
        return fail(archive, error);
    QStringList mailings;
    QHash<QString, QList<JournalLine>> answers;
    for (const JournalLine &line : std::as_const(m_unfolded)) {
        if (line.sequence <= mark)
            continue;
        auto found = answers.find(line.identifier);
        if (found == answers.end()) {
            mailings.append(line.identifier);
            found = answers.insert(line.identifier, {});
        }
        found->append(line);
    }
    if (mailings.isEmpty()) {
        archive.rollback();
        return true;
    }
    if (scope == Scope::WhileSending) {
        for (const QString &mailing : std::as_const(mailings)) {
            const qint64 entries =
                archive.select(QStringLiteral("SELECT MailsTotal FROM Archive WHERE Identifier = ? LIMIT 1"),
                               {mailing})
                    .integer(QStringLiteral("MailsTotal"));
            if (archive.hasError())
                return fail(archive, error);
            if (answers.value(mailing).size() * 8 >= entries)
                continue;
            const RowRewrite last = m_rewrites.value(mailing, {m_created, 0});
            const qint64 spacingMs = std::max<qint64>(1000, kRowRewriteSpacing * last.tookMicroseconds / 1000);
            if (now - last.at < platform::ticksFromMilliseconds(spacingMs)) {
                archive.rollback();
                return true;
            }
        }
    }
    for (const QString &mailing : std::as_const(mailings)) {
        if (!foldIntoRow(archive, mailing, answers.value(mailing)))
            return fail(archive, error);
    }
    qint64 last = mark;
    for (const JournalLine &line : std::as_const(m_unfolded))
        last = std::max(last, line.sequence);
    setSideMark(archive, last);
    if (!archive.commit())
        return fail(archive, error);
    // Rows rewritten together share the cost: each was written by the whole transaction.
    const qint64 took = threadProcessorMicroseconds() - processorStart;
    for (const QString &mailing : std::as_const(mailings))
        m_rewrites.insert(mailing, {now, took});
    return true;
}

bool RecipientJournalFold::fold(Connection &archive, Connection &profiles, Scope scope, JournalError *error)
{
    if (error)
        *error = {};
    OpenFile file(O_RDWR);
    if (file.fd() < 0) {
        if (errno != ENOENT)
            return fileFailure(QStringLiteral("opened"), errno, error);
        m_offset = 0;
        m_unfolded.clear();
        return true;
    }
    // A complete fold empties the file when no sender has it open; the lock keeps one from opening it
    // between the read and the emptying.
    const bool alone = scope == Scope::Complete && ::flock(file.fd(), LOCK_EX | LOCK_NB) == 0;
    if (!readLines(file.fd(), &m_offset, &m_unfolded, error))
        return false;
    if (!applyScores(profiles, m_unfolded, error) || !foldIntoArchive(archive, scope, error))
        return false;
    const qint64 scoreMark = sideMark(profiles);
    if (profiles.hasError())
        return fail(profiles, error);
    const qint64 archiveMark = sideMark(archive);
    if (archive.hasError())
        return fail(archive, error);
    const qint64 both = std::min(scoreMark, archiveMark);
    m_unfolded.removeIf([both](const JournalLine &line) { return line.sequence <= both; });
    // Emptying is housekeeping: lines left behind are skipped by the marks at the next fold.
    if (alone && m_unfolded.isEmpty() && ::ftruncate(file.fd(), 0) == 0)
        m_offset = 0;
    return true;
}

bool foldRecipientJournal(Connection &archive, Connection &profiles, JournalError *error)
{
    RecipientJournalFold fold;
    return fold.fold(archive, profiles, RecipientJournalFold::Scope::Complete, error);
}

qint64 pendingJournalRows(Connection &archive, Connection &profiles)
{
    const qint64 both = std::min(sideMark(archive), sideMark(profiles));
    if (archive.hasError() || profiles.hasError())
        return -1;
    QList<JournalLine> lines;
    if (!readAllLines(&lines, nullptr))
        return -1;
    return std::count_if(lines.cbegin(), lines.cend(), [both](const JournalLine &line) {
        return line.sequence > both;
    });
}

QStringList recipientColumnEntries(const QString &column)
{
    QStringList entries;
    qsizetype start = 0;
    for (qsizetype bar = column.indexOf(u'|'); bar >= 0; bar = column.indexOf(u'|', start)) {
        if (bar > start)
            entries.append(column.mid(start, bar - start));
        start = bar + 1;
    }
    return entries;
}

qsizetype recipientColumnCount(const QString &column)
{
    return column.count(u'|');
}

QString recipientColumnWithout(const QString &column, const QSet<QString> &addresses)
{
    if (column.isEmpty() || addresses.isEmpty())
        return column;
    QString kept;
    kept.reserve(column.size());
    qsizetype start = 0;
    for (qsizetype bar = column.indexOf(u'|'); bar >= 0; bar = column.indexOf(u'|', start)) {
        const QStringView entry = QStringView(column).mid(start, bar - start);
        if (entry.isEmpty() || !addresses.contains(entry.toString()))
            kept.append(entry).append(u'|');
        start = bar + 1;
    }
    kept.append(QStringView(column).mid(start));
    return kept;
}

} // namespace zelt::storage
