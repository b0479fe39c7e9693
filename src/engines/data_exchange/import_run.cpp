#include "engines/data_exchange/import_run.h"

#include "engines/data_exchange/address_scan.h"
#include "engines/data_exchange/data_files.h"
#include "engines/data_exchange/job_report.h"
#include "engines/data_exchange/line_reader.h"
#include "engines/data_exchange/result_texts.h"
#include "platform/log.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"
#include "texts/say_threads.h"

#include <QFile>
#include <QFileInfo>

namespace zelt::engines::data_exchange {

void FoundAddresses::add(const QString &address, const QString &rest)
{
    const QString key = address.toLower();
    const auto found = m_index.constFind(key);
    if (found != m_index.constEnd()) {
        m_entries[*found].second = rest;
        return;
    }
    m_index.insert(key, m_entries.size());
    m_entries.append({address, rest});
}

ImportJob ImportJob::fromCommunication(const platform::SharedDictionary &communication, const QString &sourcePath)
{
    ImportJob job;
    job.sourcePath = sourcePath;
    const qint64 task = communication.integer(Key::ImportTaskRow, -1);
    job.task = task == 0 ? ImportTask::SmartDetection : task == 1 ? ImportTask::RecordScheme : ImportTask::None;
    job.list = communication.text(Key::Tab9PMImportList);
    job.language = communication.text(Key::Tab9PMImportLanguage);
    job.testRun = communication.boolean(Key::Tab9CBImportTestRun);
    job.timeStamp = storage::sqlDateTimeNow();
    return job;
}

namespace {

const QString kError = QStringLiteral("Error");
const QString kWarning = QStringLiteral("Warning");
// How many numbers of lines with more fields than a record holds the log lists.
constexpr qsizetype kListedLongLines = 10;

// The one INSERT every new profile goes through; prepared once by the connection.
const QString kInsertProfile = QStringLiteral(
    "INSERT INTO UserProfiles (EMailAddress,Salutation,FirstName,LastName,CustomField1,CustomField2,"
    "CustomField3,CustomField4,CustomField5,CustomField6,SubscribedLists,Language,ProfileStatus,Deliverability,"
    "AdditionDate,UpdateDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
const QString kSelectSubscriptions = QStringLiteral("SELECT SubscribedLists FROM UserProfiles WHERE rowid = ?");
const QString kUpdateSubscriptions = QStringLiteral("UPDATE UserProfiles SET SubscribedLists = ? WHERE rowid = ?");

// A stored profile as the comparison needs it.
struct StoredProfile
{
    qint64 rowId = 0;
    bool onTargetList = false;
};

class ImportRun
{
public:
    ImportRun(const ImportJob &job, platform::SharedDictionary &communication, sql::Connection &profiles,
              const std::function<void(std::shared_ptr<const FoundAddresses>)> &publishTestRun,
              const std::function<void(int status)> &statusWritten)
        : m_job(job), m_report(communication, statusWritten), m_profiles(profiles),
          m_publishTestRun(publishTestRun), m_found(std::make_shared<FoundAddresses>())
    {}

    void run();

private:
    enum class Pass
    {
        Done,
        Failed, // the line check failed, or the file could not be read: the run has ended
        Cancelled,
    };

    bool cancelled() const { return m_report.cancelRequested(); }
    void end(int status) { m_report.status(status); }
    void endWithText(int status, const QString &text) { m_report.end(status, text); }
    void endCancelled()
    {
        m_profiles.rollback();
        end(kStatusCancelled);
    }
    void fileFailed(const QString &reason);
    // Ends the run with the format failure (96): a line fails the record scheme or is too long to be data.
    void formatFailed();
    // Ends the run with the format failure for line number lineNumber, which is not UTF-8 text, logs it and
    // names the line in the dictionary for the notice.
    void encodingFailed(qint64 lineNumber);
    // Counts a record line whose fields after the tenth are not taken.
    void noteLongLine(qint64 lineNumber);
    // Logs the lines with more fields than a record holds, when there were any.
    void logLongLines() const;
    void databaseFailed();
    QString statistics(const QString &closing) const
    {
        return importStatisticsText(m_sourceLine, m_found->size(), m_newProfiles.size(), m_existing.size(),
                                    m_longLines, closing);
    }

    Pass checkRecordScheme(QFile &file);
    // How a pass over the file ends once the reader gives no more lines.
    Pass readerEnded(const LineReader &reader);
    Pass scan(QFile &file);
    // Reads the stored profiles; false after a database error (the run has ended).
    bool readStoredProfiles(QHash<QString, StoredProfile> &stored);
    // Sorts the found addresses into new ones and existing ones without the subscription.
    Pass compare(const QHash<QString, StoredProfile> &stored);
    void write();

    const ImportJob &m_job;
    JobReport m_report;
    sql::Connection &m_profiles;
    const std::function<void(std::shared_ptr<const FoundAddresses>)> &m_publishTestRun;
    std::shared_ptr<FoundAddresses> m_found;
    QString m_sourceLine;
    QList<qsizetype> m_newProfiles;                   // places in m_found
    QList<qint64> m_existing;                         // rowids of existing profiles without the subscription
    qint64 m_longLines = 0;                           // record lines with more fields than a record holds
    QList<qint64> m_firstLongLines;                   // the numbers of the first of them
};

void ImportRun::fileFailed(const QString &reason)
{
    MyLog::AddEntry(kError, QStringLiteral("ThreadDataImport.Run: File error... ") + m_job.sourcePath +
                                QStringLiteral(": ") + reason,
                    true);
    endWithText(kStatusFileError, fileErrorText(m_job.sourcePath, reason));
}

void ImportRun::databaseFailed()
{
    MyLog::AddEntry(kError,
                    QStringLiteral("ThreadDataImport.Run: DB engine error... ") +
                        QString::number(m_profiles.errorCode()) + QStringLiteral(": ") + m_profiles.errorMessage(),
                    true);
    m_profiles.rollback();
    end(kStatusDatabaseError);
}

ImportRun::Pass ImportRun::checkRecordScheme(QFile &file)
{
    LineReader reader(file);
    QByteArray line;
    for (qint64 lineNumber = 1; reader.next(line); ++lineNumber) {
        // The fields are stored as text: a line the file's encoding cannot have written is not taken
        // with replacement characters in it, but refused before anything is written.
        if (!QByteArrayView(line).isValidUtf8()) {
            encodingFailed(lineNumber);
            return Pass::Failed;
        }
        if (!passesRecordScheme(line)) {
            formatFailed();
            return Pass::Failed;
        }
    }
    return readerEnded(reader);
}

ImportRun::Pass ImportRun::readerEnded(const LineReader &reader)
{
    if (reader.failed()) {
        fileFailed(reader.errorString());
        return Pass::Failed;
    }
    if (reader.tooLong()) {
        formatFailed();
        return Pass::Failed;
    }
    return Pass::Done;
}

void ImportRun::formatFailed()
{
    // Nothing of a file that is not understood counts as found.
    m_found = std::make_shared<FoundAddresses>();
    m_longLines = 0;
    endWithText(kStatusInvalidFormat, statistics(SayThreads::InfoImportInvalidFormat()));
}

void ImportRun::encodingFailed(qint64 lineNumber)
{
    // A file saved in another encoding is no fault of the program: the owner is told in a plain notice at
    // the job's end, not in the error window.
    MyLog::AddEntry(kWarning,
                    QStringLiteral("ThreadDataImport.Run: Line ") + QString::number(lineNumber) +
                        QStringLiteral(" of the source file is not UTF-8 text; nothing has been imported. "
                                       "Save the file as UTF-8 and import it again... ") +
                        m_job.sourcePath,
                    false);
    m_report.notUtf8Line(lineNumber);
    formatFailed();
}

void ImportRun::noteLongLine(qint64 lineNumber)
{
    ++m_longLines;
    if (m_firstLongLines.size() < kListedLongLines)
        m_firstLongLines.append(lineNumber);
}

void ImportRun::logLongLines() const
{
    if (m_longLines == 0)
        return;
    QStringList numbers;
    for (const qint64 number : m_firstLongLines)
        numbers.append(QString::number(number));
    MyLog::AddEntry(
        kWarning,
        QStringLiteral("ThreadDataImport.Run: ") + QString::number(m_longLines) +
            QStringLiteral(" line(s) of the source file have more than ten fields; the fields after "
                           "the tenth were not taken. ") +
            (m_longLines > m_firstLongLines.size() ? QStringLiteral("First line numbers: ")
                                                   : QStringLiteral("Line numbers: ")) +
            numbers.join(QStringLiteral(", ")) + QStringLiteral("... ") + m_job.sourcePath,
        false);
}

ImportRun::Pass ImportRun::scan(QFile &file)
{
    if (!file.seek(0)) {
        fileFailed(file.errorString());
        return Pass::Failed;
    }
    LineReader reader(file);
    QByteArray line;
    bool stop = false;
    for (qint64 lineNumber = 1; !stop && reader.next(line); ++lineNumber) {
        switch (m_job.task) {
        case ImportTask::SmartDetection:
            scanAddresses(line, [&](QByteArrayView address) {
                if (stop)
                    return;
                m_found->add(QString::fromLatin1(address), QString());
                stop = cancelled();
            });
            break;
        case ImportTask::RecordScheme:
            if (const std::optional<RecordLine> record = recordOf(line)) {
                if (restHasFieldsPastTheRecord(record->rest))
                    noteLongLine(lineNumber);
                m_found->add(QString::fromLatin1(record->address), lineText(record->rest));
                stop = cancelled();
            }
            break;
        case ImportTask::None:
            return Pass::Done;
        }
    }
    if (stop) {
        end(kStatusCancelled);
        return Pass::Cancelled;
    }
    const Pass ended = readerEnded(reader);
    if (ended == Pass::Done)
        logLongLines();
    return ended;
}

bool ImportRun::readStoredProfiles(QHash<QString, StoredProfile> &stored)
{
    sql::RecordSet rows = m_profiles.select(QStringLiteral("SELECT rowid,EMailAddress,SubscribedLists FROM UserProfiles"));
    if (m_profiles.hasError()) {
        databaseFailed();
        return false;
    }
    stored.reserve(rows.rowCount());
    for (; !rows.eof(); rows.next()) {
        const QString key = rows.fieldAt(1).toLower();
        // Of two stored rows with one address the first is the profile.
        if (stored.contains(key))
            continue;
        stored.insert(key, {rows.fieldAt(0).toLongLong(),
                            storage::SubscriptionList::parse(rows.fieldAt(2)).contains(m_job.list)});
    }
    return true;
}

ImportRun::Pass ImportRun::compare(const QHash<QString, StoredProfile> &stored)
{
    end(kStatusComparing);
    const QList<std::pair<QString, QString>> &entries = m_found->entries();
    const qsizetype total = entries.size();
    for (qsizetype k = 0; k < total; ++k) {
        const auto profile = stored.constFind(entries.at(k).first.toLower());
        if (profile == stored.constEnd())
            m_newProfiles.append(k);
        else if (!profile->onTargetList)
            m_existing.append(profile->rowId);
        if (cancelled()) {
            end(kStatusCancelled);
            return Pass::Cancelled;
        }
        m_report.progress(k + 1, total);
    }
    return Pass::Done;
}

void ImportRun::write()
{
    end(kStatusImporting);
    const QList<std::pair<QString, QString>> &entries = m_found->entries();
    qsizetype k = 0;
    const auto step = [&] {
        m_report.progress(++k, entries.size());
        if (!cancelled())
            return true;
        endCancelled();
        return false;
    };

    storage::SubscriptionList newEntry;
    newEntry.set(m_job.list, storage::kSubscriptionOk, m_job.timeStamp);
    const QString newSubscriptions = newEntry.toString();
    for (const qsizetype place : std::as_const(m_newProfiles)) {
        const auto &[address, rest] = entries.at(place);
        QVariantList values{address};
        // Without a rest the personal columns are left without a value.
        if (rest.isEmpty()) {
            for (int i = 1; i < kExportFieldCount; ++i)
                values.append(QVariant());
        } else {
            for (const QString &field : personalFields(rest))
                values.append(field);
        }
        values << newSubscriptions << m_job.language << storage::kSubscriptionOk << QStringLiteral("100")
               << m_job.timeStamp << m_job.timeStamp;
        if (!m_profiles.execute(kInsertProfile, values)) {
            databaseFailed();
            return;
        }
        if (!step())
            return;
    }

    for (const qint64 rowId : std::as_const(m_existing)) {
        sql::RecordSet row = m_profiles.select(kSelectSubscriptions, {rowId});
        if (m_profiles.hasError()) {
            databaseFailed();
            return;
        }
        // A profile deleted since the comparison has nothing left to subscribe.
        if (!row.eof()) {
            storage::SubscriptionList subscriptions = storage::SubscriptionList::parse(row.fieldAt(0));
            subscriptions.set(m_job.list, storage::kSubscriptionOk, m_job.timeStamp);
            if (!m_profiles.execute(kUpdateSubscriptions, {subscriptions.toString(), rowId})) {
                databaseFailed();
                return;
            }
        }
        if (!step())
            return;
    }

    m_report.result(statistics(SayThreads::InfoImportTaskCompleted()));
    if (!m_profiles.commit()) {
        databaseFailed();
        return;
    }
    end(kStatusFinished);
}

void ImportRun::run()
{
    if (m_report.refuseFileInUse(QStringLiteral("ThreadDataImport.Run"), m_job.sourcePath))
        return;
    QFile file(m_job.sourcePath);
    m_sourceLine = importSourceLine(QFileInfo(m_job.sourcePath).fileName(), 0);
    if (!file.open(QIODevice::ReadOnly)) {
        fileFailed(file.errorString());
        return;
    }
    m_sourceLine = importSourceLine(QFileInfo(m_job.sourcePath).fileName(), file.size());
    end(kStatusFormatCheck);
    if (m_job.task == ImportTask::RecordScheme && checkRecordScheme(file) != Pass::Done)
        return;

    end(kStatusScanning);
    if (scan(file) != Pass::Done)
        return;
    if (m_found->isEmpty()) {
        endWithText(kStatusNoData, importNoDataText(m_sourceLine));
        return;
    }

    QHash<QString, StoredProfile> stored;
    if (!readStoredProfiles(stored))
        return;
    if (stored.isEmpty()) {
        for (qsizetype place = 0; place < m_found->size(); ++place)
            m_newProfiles.append(place);
    } else if (compare(stored) != Pass::Done) {
        return;
    }
    stored = {};

    if (m_newProfiles.isEmpty() && m_existing.isEmpty()) {
        endWithText(kStatusUpToDate, statistics(SayThreads::InfoImportDatabaseAlreadyUpToDate()));
    } else if (m_job.testRun) {
        m_report.result(statistics(SayThreads::InfoImportTestRun()));
        if (m_publishTestRun)
            m_publishTestRun(m_found);
        end(kStatusTestRunDone);
    } else {
        write();
    }
}

} // namespace

void runImport(const ImportJob &job, platform::SharedDictionary &communication, sql::Connection &profiles,
               const std::function<void(std::shared_ptr<const FoundAddresses>)> &publishTestRun,
               const std::function<void(int status)> &statusWritten)
{
    ImportRun(job, communication, profiles, publishTestRun, statusWritten).run();
}

} // namespace zelt::engines::data_exchange
