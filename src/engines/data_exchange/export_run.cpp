/*
 * Appends the profiles that match an export job to its target file and reports through the
 * hand-over dictionary. runExport builds one ExportRun. Its run refuses a target in use, then
 * notes whether the target existed and how long it was, and opens it for appending. It then
 * selects the matching rowids and writes them in batches, reporting progress after each profile.
 * Every later failure, the cancellation and the empty result call restoreTarget before their
 * status is written. The job and the connection are held by reference and must outlive the run.
 */
#include "engines/data_exchange/export_run.h"

#include "engines/data_exchange/data_files.h"
#include "engines/data_exchange/job_report.h"
#include "engines/data_exchange/result_texts.h"
#include "platform/log.h"
#include "storage/sql/connection.h"
#include "storage/sql/sql_text.h"
#include "storage/subscriptions.h"
#include "texts/say_threads.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zelt::engines::data_exchange {

ExportJob ExportJob::fromCommunication(const platform::SharedDictionary &communication, const QString &targetPath)
{
    ExportJob job;
    job.targetPath = targetPath;
    // Row 0 or any negative row means all lists; the label is read anyway but only used when
    // allLists is false.
    job.allLists = communication.integer(Key::ExportListRow) <= 0;
    job.list = communication.text(Key::Tab9PMExportList);
    job.allLanguages = communication.integer(Key::ExportLanguageRow) <= 0;
    job.language = communication.text(Key::Tab9PMExportLanguage);
    // The row is clamped to 0..3 before the cast (a row of 7 becomes 3, -2 becomes 0); the format
    // row likewise to 0..2.
    job.status = ExportStatus(std::clamp<qint64>(communication.integer(Key::ExportStatusRow), 0, 3));
    job.format = ExportFormat(std::clamp<qint64>(communication.integer(Key::ExportFormatRow), 0, 2));
    return job;
}

namespace {

const QString kError = QStringLiteral("Error");
// Profiles read per query of the writing pass; keeps memory flat however many profiles match.
constexpr qsizetype kRowsPerQuery = 500;

// The ProfileStatus text to filter on; Any gives null, which selectProfiles takes as no status
// condition.
const char *profileStatusValue(ExportStatus status)
{
    switch (status) {
    case ExportStatus::Active:
        return "OK";
    case ExportStatus::Disabled:
        return "DISABLED";
    case ExportStatus::Blocked:
        return "BLOCKED";
    case ExportStatus::Any:
        break;
    }
    return nullptr;
}

// Whether the profile's subscriptions hold an "OK" entry of the list.
bool subscribedOk(const QString &subscribedLists, const QString &list)
{
    const QList<storage::SubscriptionEntry> entries = storage::SubscriptionList::parse(subscribedLists).entries();
    // Only entries in the OK state count, and the label compares without case, so a list "News"
    // matches an entry "news".
    return std::any_of(entries.cbegin(), entries.cend(), [&](const storage::SubscriptionEntry &entry) {
        return entry.state == storage::kSubscriptionOk && entry.label.compare(list, Qt::CaseInsensitive) == 0;
    });
}

class ExportRun
{
public:
    ExportRun(const ExportJob &job, platform::SharedDictionary &communication, sql::Connection &profiles,
              const std::function<void(int status)> &statusWritten)
        : m_job(job), m_report(communication, statusWritten), m_profiles(profiles), m_file(job.targetPath)
    {}

    void run();

private:
    bool cancelled() const { return m_report.cancelRequested(); }
    void end(int status) { m_report.status(status); }
    // Leaves the target as it was before the run.
    void restoreTarget();
    void fileFailed(const QString &reason);
    void databaseFailed();
    // The rowids of the matching profiles, in the table's order; false after a database error.
    bool selectProfiles(QList<qint64> &rowIds);
    // Writes the profiles; false when the run has ended (failure or cancellation).
    bool writeProfiles(const QList<qint64> &rowIds, qint64 &written);

    const ExportJob &m_job;
    JobReport m_report;
    sql::Connection &m_profiles;
    QFile m_file;
    bool m_existed = false;
    qint64 m_formerSize = 0;
};

// A file the run created is removed; an existing one is cut back only when its size has changed,
// so an untouched target is not resized.
void ExportRun::restoreTarget()
{
    m_file.close();
    if (!m_existed)
        QFile::remove(m_job.targetPath);
    else if (QFileInfo(m_job.targetPath).size() != m_formerSize)
        QFile::resize(m_job.targetPath, m_formerSize);
}

void ExportRun::fileFailed(const QString &reason)
{
    restoreTarget();
    MyLog::AddEntry(kError,
                    QStringLiteral("ThreadDataExport.Run: Serious error while writing export file... ") +
                        m_job.targetPath + QStringLiteral(": ") + reason,
                    true);
    m_report.end(kStatusFileError, fileErrorText(m_job.targetPath, reason));
}

void ExportRun::databaseFailed()
{
    restoreTarget();
    MyLog::AddEntry(kError,
                    QStringLiteral("ThreadDataExport.Run: DB engine error... ") +
                        QString::number(m_profiles.errorCode()) + QStringLiteral(": ") + m_profiles.errorMessage(),
                    true);
    end(kStatusDatabaseError);
}

bool ExportRun::selectProfiles(QList<qint64> &rowIds)
{
    // Fixed fragments with bound values; the list is narrowed by LIKE and decided entry by entry.
    QString sql = QStringLiteral("SELECT rowid,SubscribedLists FROM UserProfiles WHERE 1");
    QVariantList params;
    if (!m_job.allLists) {
        // The LIKE is a coarse prefilter for text holding the list followed by ",OK,";
        // subscribedOk then confirms an exact entry row by row.
        sql += QStringLiteral(" AND SubscribedLists LIKE ? ESCAPE '\\'");
        params.append(QStringLiteral("%") + zelt::sql::escapeLike(m_job.list) + QStringLiteral(",OK,%"));
    }
    if (!m_job.allLanguages) {
        sql += QStringLiteral(" AND Language = ? COLLATE NOCASE");
        params.append(m_job.language);
    }
    if (const char *status = profileStatusValue(m_job.status)) {
        sql += QStringLiteral(" AND ProfileStatus = ?");
        params.append(QString::fromLatin1(status));
    }
    // Rowid order is the table's order, which writeProfiles keeps by ordering each batch the same
    // way.
    sql += QStringLiteral(" ORDER BY rowid");
    sql::RecordSet rows = m_profiles.select(sql, params);
    if (m_profiles.hasError())
        return false;
    rowIds.reserve(rows.rowCount());
    for (; !rows.eof(); rows.next()) {
        if (m_job.allLists || subscribedOk(rows.fieldAt(1), m_job.list))
            rowIds.append(rows.fieldAt(0).toLongLong());
    }
    return true;
}

bool ExportRun::writeProfiles(const QList<qint64> &rowIds, qint64 &written)
{
    QString columns;
    for (const char *column : kExportColumns)
        columns += (columns.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(column);
    QByteArray record;
    std::array<QString, kExportFieldCount> values;
    // One query per kRowsPerQuery rowids: 1201 matches give three queries with 500, 500 and 201
    // placeholders.
    for (qsizetype from = 0; from < rowIds.size(); from += kRowsPerQuery) {
        const qsizetype count = std::min(kRowsPerQuery, rowIds.size() - from);
        QVariantList params;
        for (qsizetype i = 0; i < count; ++i)
            params.append(rowIds.at(from + i));
        QStringList marks(count, QStringLiteral("?"));
        sql::RecordSet rows = m_profiles.select(QStringLiteral("SELECT ") + columns +
                                                    QStringLiteral(" FROM UserProfiles WHERE rowid IN (") +
                                                    marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY rowid"),
                                                params);
        if (m_profiles.hasError()) {
            databaseFailed();
            return false;
        }
        for (; !rows.eof(); rows.next()) {
            for (int i = 0; i < kExportFieldCount; ++i)
                values[i] = rows.fieldAt(i);
            record.clear();
            appendProfile(record, m_job.format, values);
            // A short write counts as a failed one; the target is restored and the run ends with
            // the file error.
            if (m_file.write(record) != record.size()) {
                fileFailed(m_file.errorString());
                return false;
            }
            ++written;
            m_report.progress(written, rowIds.size());
            // Cancellation is checked only after a profile has been written and counted; the
            // target is still restored to its former state.
            if (cancelled()) {
                restoreTarget();
                end(kStatusCancelled);
                return false;
            }
        }
    }
    return true;
}

void ExportRun::run()
{
    // Refused before the target is looked at, so that nothing is created, appended to or cut back.
    if (m_report.refuseFileInUse(QStringLiteral("ThreadDataExport.Run"), m_job.targetPath))
        return;
    const QFileInfo target(m_job.targetPath);
    // Taken before the open, since opening in append mode creates a missing file; restoreTarget
    // depends on both values.
    m_existed = target.exists();
    m_formerSize = m_existed ? target.size() : 0;
    // If the open fails, restoreTarget still runs; with a missing target it removes nothing that
    // exists.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        fileFailed(m_file.errorString());
        return;
    }
    // The exporting status is written only once the file is open.
    end(kStatusExporting);

    QList<qint64> rowIds;
    if (!selectProfiles(rowIds)) {
        databaseFailed();
        return;
    }
    // No match still ends with 89, but only after the file is restored, so a target this run
    // created is removed.
    if (rowIds.isEmpty()) {
        restoreTarget();
        m_report.end(kStatusFinished, SayThreads::InfoExportNothingFound());
        return;
    }
    qint64 written = 0;
    if (!writeProfiles(rowIds, written))
        return;
    // Buffered bytes could fail only at the flush, so it is checked before the close.
    if (!m_file.flush()) {
        fileFailed(m_file.errorString());
        return;
    }
    m_file.close();
    // The close itself can fail after a good flush, so the device error is read afterwards.
    if (m_file.error() != QFileDevice::NoError) {
        fileFailed(m_file.errorString());
        return;
    }
    // target was read before the writes, so only its name is used; the size is read again from
    // disk and includes any earlier contents of the appended file.
    m_report.end(kStatusFinished, exportResultText(target.fileName(), QFileInfo(m_job.targetPath).size(),
                                                   written, exportFormatText(m_job.format)));
}

} // namespace

void runExport(const ExportJob &job, platform::SharedDictionary &communication, sql::Connection &profiles,
               const std::function<void(int status)> &statusWritten)
{
    // The run is a temporary: its report and file live only for this call.
    ExportRun(job, communication, profiles, statusWritten).run();
}

} // namespace zelt::engines::data_exchange
