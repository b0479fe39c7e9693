#include "storage/schema.h"

#include "storage/sql/connection.h"

namespace zelt::storage {
namespace {

const QString kText = QStringLiteral("VARCHAR");
const QString kDate = QStringLiteral("TIMESTAMP");
const QString kBytes = QStringLiteral("BLOB");
// The keys of these two tables are declared with this type, written as one word; it is a type name
// only, so the tables carry no key constraint (the program checks duplicates itself).
const QString kKeyText = QStringLiteral("VARCHAR PRIMARYKEY");

QList<ColumnSchema> textColumns(const QStringList &names)
{
    QList<ColumnSchema> columns;
    for (const QString &name : names)
        columns.append({name, kText});
    return columns;
}

QList<FileSchema> buildSchema()
{
    TableSchema userProfiles{
        QStringLiteral("UserProfiles"),
        textColumns({QStringLiteral("EMailAddress"), QStringLiteral("Salutation"),
                     QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("CustomField1"),
                     QStringLiteral("CustomField2"), QStringLiteral("CustomField3"),
                     QStringLiteral("CustomField4"), QStringLiteral("CustomField5"),
                     QStringLiteral("CustomField6"), QStringLiteral("SubscribedLists"),
                     QStringLiteral("Language"), QStringLiteral("ProfileStatus")}),
        // EMailAddress as stored: the pages find the record they list by its key.
        {QStringLiteral("EMailAddress")},
        // EMailAddress, letter case aside: every lookup of a subscriber by his address (command mails,
        // returned mails, the duplicate tests). Language, letter case aside: the languages page counts a
        // language's profiles and hands them to another, a mailing reads the profiles of its language.
        {QStringLiteral("EMailAddress"), QStringLiteral("Language")}};
    userProfiles.columns += {{QStringLiteral("Deliverability"), QStringLiteral("INTEGER")},
                             {QStringLiteral("AdditionDate"), kDate},
                             {QStringLiteral("UpdateDate"), kDate}};

    TableSchema lists{QStringLiteral("Lists"),
                      textColumns({QStringLiteral("Label"), QStringLiteral("Description"),
                                   QStringLiteral("InternalList"), QStringLiteral("SendWelcomeMail"),
                                   QStringLiteral("SendGoodbyeMail"), QStringLiteral("RequireOptOut")}),
                      {QStringLiteral("Label")}};
    lists.columns += {{QStringLiteral("AdditionDate"), kDate}, {QStringLiteral("UpdateDate"), kDate}};

    TableSchema languages{
        QStringLiteral("Languages"),
        textColumns({QStringLiteral("Label"), QStringLiteral("OptInSubject"),
                     QStringLiteral("OptInMessageBody"), QStringLiteral("WelcomeSubject"),
                     QStringLiteral("WelcomeMessageBody"), QStringLiteral("OptOutSubject"),
                     QStringLiteral("OptOutMessageBody"), QStringLiteral("GoodbyeSubject"),
                     QStringLiteral("GoodbyeMessageBody"), QStringLiteral("ErrorNotificationSubject"),
                     QStringLiteral("ErrorNotificationMessageBody"), QStringLiteral("DefaultLanguage")}),
        {QStringLiteral("Label")}};
    languages.columns += {{QStringLiteral("AdditionDate"), kDate}, {QStringLiteral("UpdateDate"), kDate}};

    const TableSchema templates{QStringLiteral("Templates"),
                                {{QStringLiteral("Label"), kKeyText},
                                 {QStringLiteral("Subject"), kText},
                                 {QStringLiteral("MessageBodyText"), kText},
                                 {QStringLiteral("MessageBodyHTML"), kText},
                                 {QStringLiteral("Attachments"), kBytes},
                                 {QStringLiteral("AdditionDate"), kDate},
                                 {QStringLiteral("UpdateDate"), kDate}},
                                {QStringLiteral("Label")}};

    TableSchema redidaza{
        QStringLiteral("Redidaza"),
        textColumns({QStringLiteral("Identifier"), QStringLiteral("TimeCode"), QStringLiteral("Subject"),
                     QStringLiteral("MessageBodyText"), QStringLiteral("MessageBodyHTML"),
                     QStringLiteral("TargetList"), QStringLiteral("Language")}),
        {QStringLiteral("Identifier"), QStringLiteral("TargetList")}};
    redidaza.columns += {{QStringLiteral("Attachments"), kBytes},
                         {QStringLiteral("AdditionDate"), kDate},
                         {QStringLiteral("UpdateDate"), kDate}};

    const TableSchema statistics{QStringLiteral("Statistics"),
                                 {{QStringLiteral("LastRemoteManagementExecutionDate"), kDate},
                                  {QStringLiteral("LastScheduledRedidazaExecutionDate"), kDate}},
                                 {}};

    // AdditionDate is indexed for the page list: the column lies behind the recipient columns, megabytes
    // each for a large mailing, which a read of the row itself would have to go through.
    TableSchema archive{QStringLiteral("Archive"),
                        textColumns({QStringLiteral("Identifier"), QStringLiteral("Subject"),
                                     QStringLiteral("MessageBodyText"), QStringLiteral("MessageBodyHTML")}),
                        {QStringLiteral("Identifier"), QStringLiteral("AdditionDate")}};
    archive.columns.append({QStringLiteral("Attachments"), kBytes});
    archive.columns +=
        textColumns({QStringLiteral("TargetList"), QStringLiteral("Language"), QStringLiteral("MailsTotal"),
                     QStringLiteral("MailsSent"), QStringLiteral("MailingOrigin"),
                     QStringLiteral("RedidazAtatus"), QStringLiteral("RecipientsPending"),
                     QStringLiteral("RecipientsSuccess"), QStringLiteral("RecipientsFailed")});
    archive.columns.append({QStringLiteral("AdditionDate"), kDate});

    const TableSchema commandMails{QStringLiteral("CommandMails"),
                                   {{QStringLiteral("Identifier"), kKeyText},
                                    {QStringLiteral("RawMessage"), kText},
                                    {QStringLiteral("AdditionDate"), kDate}},
                                   {QStringLiteral("Identifier")}};

    // How far the send engine's journal file was folded into the file (see recipient_journal.h): kept in
    // UserProfiles.db for the scores and in MailArchive.db for the archive rows.
    TableSchema recipientJournalMark{QStringLiteral("RecipientJournalMark"),
                                     {{QStringLiteral("LastSequence"), QStringLiteral("INTEGER")}},
                                     {}};

    // What a remote-management intake committed together with its profile changes: the mails it handled
    // (Kind "Mail", Value the digest of what was read of the mail), the replies it queued (Kind "Reply",
    // Value the identifier, with the reply's RawMessage and AdditionDate) and the addresses of returned
    // mails (Kind "Returned"). The reply queue and the mailbox are settled after that commit; until they
    // are, the next run queues what is missing and leaves those mails alone. Never more than one
    // intake's rows.
    TableSchema intakeHandOver{QStringLiteral("IntakeHandOver"),
                               {{QStringLiteral("Kind"), kText},
                                {QStringLiteral("Value"), kText},
                                {QStringLiteral("RawMessage"), kText},
                                {QStringLiteral("AdditionDate"), kDate}},
                               {}};

    recipientJournalMark.sinceFirstLayout = false;
    intakeHandOver.sinceFirstLayout = false;

    return {
        {DatabaseFile::UserProfiles, {userProfiles, recipientJournalMark, intakeHandOver}},
        {DatabaseFile::MailingLists, {lists}},
        {DatabaseFile::MailingTemplates, {templates}},
        {DatabaseFile::Scheduler, {redidaza, statistics}},
        {DatabaseFile::MailingLanguages, {languages}},
        {DatabaseFile::MailArchive, {archive, commandMails, recipientJournalMark}},
    };
}

} // namespace

const QList<FileSchema> &databaseSchema()
{
    static const QList<FileSchema> schema = buildSchema();
    return schema;
}

const FileSchema &fileSchema(DatabaseFile file)
{
    for (const FileSchema &schema : databaseSchema()) {
        if (schema.file == file)
            return schema;
    }
    Q_UNREACHABLE();
}

QStringList firstLayoutTables(DatabaseFile file)
{
    QStringList names;
    for (const TableSchema &table : fileSchema(file).tables) {
        if (table.sinceFirstLayout)
            names.append(table.name);
    }
    return names;
}

QString createTableStatement(const TableSchema &table)
{
    QStringList columns;
    for (const ColumnSchema &column : table.columns)
        columns.append(column.name + u' ' + column.type);
    return QStringLiteral("CREATE TABLE ") + table.name + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + u')';
}

namespace {

QString indexName(const QString &table, const QString &column, bool caseFree)
{
    return table + u'_' + column + (caseFree ? QStringLiteral("_NoCase") : QString());
}

} // namespace

QString createIndexStatement(const QString &table, const QString &column, bool caseFree)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + indexName(table, column, caseFree) +
           QStringLiteral(" ON ") + table + QStringLiteral(" (") + column +
           (caseFree ? QStringLiteral(" COLLATE NOCASE)") : QStringLiteral(")"));
}

int recordedSchemaVersion(sql::Connection &connection)
{
    sql::RecordSet rows = connection.select(QStringLiteral("PRAGMA user_version"));
    if (connection.hasError() || rows.eof())
        return -1;
    return int(rows.integer(rows.columns().value(0)));
}

bool applySchema(sql::Connection &connection, const FileSchema &schema)
{
    // Names below come only from the fixed layout table, never from data.
    for (const TableSchema &table : schema.tables) {
        const bool exists = connection.exists(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1"),
            {table.name});
        if (connection.hasError())
            return false;
        if (!exists) {
            if (!connection.execute(createTableStatement(table)))
                return false;
        } else {
            // PRAGMA takes no bound name; the name comes from the layout table above.
            sql::RecordSet present =
                connection.select(QStringLiteral("PRAGMA table_info(") + table.name + u')');
            if (connection.hasError())
                return false;
            QStringList names;
            for (; !present.eof(); present.next())
                names.append(present.field(QStringLiteral("name")).toLower());
            for (const ColumnSchema &column : table.columns) {
                if (names.contains(column.name.toLower()))
                    continue;
                if (!connection.execute(QStringLiteral("ALTER TABLE ") + table.name +
                                        QStringLiteral(" ADD COLUMN ") + column.name + u' ' + column.type))
                    return false;
            }
        }
        QStringList indexes;
        for (const bool caseFree : {false, true}) {
            for (const QString &column : caseFree ? table.caseFreeIndexedColumns : table.indexedColumns) {
                if (!connection.execute(createIndexStatement(table.name, column, caseFree)))
                    return false;
                indexes.append(indexName(table.name, column, caseFree));
            }
        }
        // An index named like ours that the layout no longer names only slows every write down.
        sql::RecordSet present = connection.select(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
            {table.name});
        if (connection.hasError())
            return false;
        for (; !present.eof(); present.next()) {
            const QString name = present.field(QStringLiteral("name"));
            if (!name.startsWith(table.name + u'_') || indexes.contains(name))
                continue;
            // The name comes from the file, so it is quoted as an identifier.
            QString quoted = name;
            quoted.replace(u'"', QStringLiteral("\"\""));
            if (!connection.execute(QStringLiteral("DROP INDEX \"") + quoted + u'"'))
                return false;
        }
    }
    // The version is a constant of this program, not a value from outside.
    return connection.execute(QStringLiteral("PRAGMA user_version = ") + QString::number(kSchemaVersion));
}

} // namespace zelt::storage
