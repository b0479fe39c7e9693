#include "storage/sql/connection.h"
#include "storage/sql/content_copy.h"
#include "storage/sql/engine_files.h"
#include "storage/sql/replacement_guard.h"
#include "storage/sql/sql_text.h"

#include "another_program.h"
#include "disk_damage.h"
#include "temp_home.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <functional>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zelt::sql::Connection;
using zelt::sql::OpenMode;
using zelt::sql::RecordSet;
using zelt::sql::TransactionGuard;

namespace {

const QByteArray kKey = QByteArrayLiteral("test-key: not the shipped default");
// A user other than the one the tests run as.
constexpr uid_t kAnotherUser = 12345;

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Members are public so that the case tables' lambdas can reach them.
class SqlTest : public ::testing::Test
{
public:
    QString dbPath(const QString &name = u"main.db"_s) const { return m_home.filePath(name); }

    void openDb(Connection &connection, const QString &name = u"main.db"_s)
    {
        ASSERT_TRUE(connection.open(dbPath(name), kKey)) << connection.errorMessage().toStdString();
    }

    // Runs DDL (one statement per entry) and commits it.
    void createSchema(Connection &connection, const QStringList &statements)
    {
        for (const QString &sql : statements)
            ASSERT_TRUE(connection.execute(sql)) << connection.errorMessage().toStdString();
        ASSERT_TRUE(connection.commit()) << connection.errorMessage().toStdString();
    }

    // A committed database file holding table t with some rows, closed again.
    void makeDatabase(const QString &name, int rows)
    {
        Connection connection;
        openDb(connection, name);
        createSchema(connection, {u"CREATE TABLE t (v TEXT)"_s});
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(
                connection.execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"row %1 "_s.arg(i).repeated(10)}));
        ASSERT_TRUE(connection.commit());
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    zelt::test::TempHome m_home;
};

TEST_F(SqlTest, fileIsEncryptedAndOpensOnlyWithItsKey)
{
    makeDatabase(u"main.db"_s, 0);
    {
        Connection connection;
        openDb(connection);
        ASSERT_TRUE(connection.insertRecord(u"t"_s, {{u"v"_s, u"plain-marker-4711"_s}}));
        ASSERT_TRUE(connection.commit());
    } // closing the last connection folds the WAL into the main file
    const QByteArray file = contents(dbPath());
    ASSERT_GT(file.size(), 0);
    EXPECT_FALSE(file.startsWith("SQLite format 3"));
    EXPECT_FALSE(file.contains("plain-marker-4711"));

    const struct
    {
        const char *name;
        QByteArray key;
        int code;
    } wrongKeys[] = {
        {"another key", QByteArrayLiteral("another-key"), SQLITE_NOTADB},
        {"a prefix of the key", kKey.left(4), SQLITE_NOTADB},
        {"the key and one byte more", kKey + 'x', SQLITE_NOTADB},
        {"no key", QByteArray(), SQLITE_MISUSE},
    };
    for (const auto &row : wrongKeys) {
        SCOPED_TRACE(row.name);
        Connection connection;
        EXPECT_FALSE(connection.open(dbPath(), row.key, OpenMode::MustExist));
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(connection.errorCode(), row.code);
        EXPECT_FALSE(connection.errorMessage().isEmpty());
        // The message names the file; apart from its path it holds nothing of either key.
        const QByteArray message = connection.errorMessage().remove(dbPath()).toUtf8();
        EXPECT_FALSE(message.contains(kKey));
        if (!row.key.isEmpty()) {
            EXPECT_FALSE(message.contains(row.key));
        }
    }

    Connection connection; // the failed attempts left the file intact
    openDb(connection);
    EXPECT_EQ(connection.select(u"SELECT v FROM t"_s).field(u"v"_s), u"plain-marker-4711"_s);
}

// Keys derived ahead, side by side, serve only the file and passphrase they were derived for; a file that
// does not exist yet is left to its open.
TEST_F(SqlTest, keysDerivedAheadOpenOnlyTheirOwnFiles)
{
    makeDatabase(u"one.db"_s, 3);
    makeDatabase(u"two.db"_s, 5);
    const QByteArray wrong = QByteArrayLiteral("derived-ahead but wrong");
    zelt::sql::deriveKeysAhead({{dbPath(u"one.db"_s), kKey},
                                {dbPath(u"two.db"_s), kKey},
                                {dbPath(u"one.db"_s), wrong},
                                {dbPath(u"new.db"_s), kKey}});
    for (const auto &[name, rows] : {std::pair{u"one.db"_s, 3}, std::pair{u"two.db"_s, 5}}) {
        SCOPED_TRACE(name.toStdString());
        Connection connection;
        openDb(connection, name);
        EXPECT_EQ(connection.select(u"SELECT count(*) AS n FROM t"_s).field(u"n"_s), QString::number(rows));
    }
    Connection refused;
    EXPECT_FALSE(refused.open(dbPath(u"one.db"_s), wrong, OpenMode::MustExist));
    EXPECT_EQ(refused.errorCode(), SQLITE_NOTADB);
    Connection created;
    openDb(created, u"new.db"_s);
    EXPECT_TRUE(created.execute(u"CREATE TABLE t (v TEXT)"_s));
    EXPECT_TRUE(created.commit());
}

TEST_F(SqlTest, selectTextsHandsEachRowsTextsInColumnOrder)
{
    Connection connection;
    openDb(connection);
    createSchema(connection, {u"CREATE TABLE p (a TEXT, b INTEGER, c TEXT)"_s});
    ASSERT_TRUE(connection.execute(u"INSERT INTO p VALUES ('x', 7, NULL), ('\u00e9', NULL, 'z')"_s));
    ASSERT_TRUE(connection.commit());

    QList<QStringList> rows;
    ASSERT_TRUE(connection.selectTexts(u"SELECT c, a, b FROM p ORDER BY rowid"_s, {},
                                       [&rows](const QString *columns) {
                                           rows.append({columns[0], columns[1], columns[2]});
                                       }));
    EXPECT_EQ(rows, (QList<QStringList>{{QString(), u"x"_s, u"7"_s}, {u"z"_s, u"\u00e9"_s, QString()}}));

    EXPECT_FALSE(connection.selectTexts(u"SELECT nothing FROM p"_s, {}, [](const QString *) {}));
    EXPECT_TRUE(connection.hasError());
}

TEST_F(SqlTest, unusableFilesFailWithAReasonAndStayUntouched)
{
    const struct
    {
        const char *name;
        QString file;
        std::function<void(const QString &path)> prepare;
        OpenMode mode;
        int code;
    } cases[] = {
        {"missing file", u"missing.db"_s, [](const QString &) {}, OpenMode::MustExist, SQLITE_CANTOPEN},
        {"folder that does not exist", u"no/such/folder/new.db"_s, [](const QString &) {},
         OpenMode::CreateIfMissing, SQLITE_CANTOPEN},
        {"a folder", u"folder.db"_s, [](const QString &path) { QDir().mkpath(path); },
         OpenMode::CreateIfMissing, SQLITE_CANTOPEN},
        {"random bytes", u"random.db"_s,
         [](const QString &path) { overwrite(path, 0, randomBytes(8192, 1)); }, OpenMode::MustExist,
         SQLITE_NOTADB},
        {"a text file", u"text.db"_s,
         [](const QString &path) { overwrite(path, 0, QByteArray("just some text\n").repeated(300)); },
         OpenMode::CreateIfMissing, SQLITE_NOTADB},
        {"database overwritten with random bytes", u"overwritten.db"_s,
         [this](const QString &path) {
             makeDatabase(u"overwritten.db"_s, 50);
             overwrite(path, 0, randomBytes(contents(path).size(), 2));
         },
         OpenMode::MustExist, SQLITE_NOTADB},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = dbPath(row.file);
        row.prepare(path);
        const QByteArray before = contents(path);

        Connection connection;
        EXPECT_FALSE(connection.open(path, kKey, row.mode));
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(connection.errorCode(), row.code) << connection.errorMessage().toStdString();
        EXPECT_TRUE(connection.errorMessage().contains(path));
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(QFile::exists(path), !before.isEmpty() || row.file == u"folder.db"_s);

        // Every use of the closed connection is refused, not attempted.
        EXPECT_TRUE(connection.select(u"SELECT 1"_s).eof());
        EXPECT_EQ(connection.errorCode(), SQLITE_MISUSE);
        EXPECT_FALSE(connection.execute(u"CREATE TABLE x (v)"_s));
        EXPECT_EQ(connection.errorCode(), SQLITE_MISUSE);
        EXPECT_FALSE(connection.commit());
        EXPECT_EQ(connection.count(u"SELECT COUNT(*) FROM sqlite_master"_s), -1);
    }
}

TEST_F(SqlTest, damagedPageFailsTheReadThatMeetsIt)
{
    makeDatabase(u"main.db"_s, 2000); // a few hundred pages, so the schema page stays intact
    const QString path = dbPath();
    overwrite(path, contents(path).size() / 2, randomBytes(8192, 3));

    Connection connection;
    openDb(connection);
    const RecordSet rows = connection.select(u"SELECT v FROM t"_s);
    EXPECT_TRUE(connection.hasError());
    EXPECT_TRUE(connection.errorCode() == SQLITE_CORRUPT || connection.errorCode() == SQLITE_NOTADB)
        << connection.errorCode() << " " << connection.errorMessage().toStdString();
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(connection.count(u"SELECT COUNT(*) FROM t"_s), -1);
    EXPECT_EQ(connection.count(u"SELECT 7"_s), 7); // the connection itself stays usable
}

// Only a file that is no database of this key (not a database, another key, damaged) is told apart as
// such; an error that may pass (another connection's lock, a full disk, a file that cannot be opened now)
// is not. Each error is a real one of the engine.
TEST_F(SqlTest, errorsTellAFileThatIsNoDatabaseOfThisKeyFromOneThatCannotBeUsedNow)
{
    const struct
    {
        const char *name;
        std::function<int()> error; // the code of the error met
        QList<int> codes;           // the codes the engine gives for it
        bool fileContent;
    } cases[] = {
        {"random bytes",
         [this] {
             overwrite(dbPath(u"random.db"_s), 0, randomBytes(8192, 4));
             Connection connection;
             connection.open(dbPath(u"random.db"_s), kKey, OpenMode::MustExist);
             return connection.errorCode();
         },
         {SQLITE_NOTADB},
         true},
        {"another key",
         [this] {
             makeDatabase(u"other.db"_s, 1);
             Connection connection;
             connection.open(dbPath(u"other.db"_s), QByteArrayLiteral("another key"), OpenMode::MustExist);
             return connection.errorCode();
         },
         {SQLITE_NOTADB},
         true},
        {"a damaged page",
         [this] {
             makeDatabase(u"damaged.db"_s, 2000);
             const QString path = dbPath(u"damaged.db"_s);
             overwrite(path, contents(path).size() / 2, randomBytes(8192, 5));
             Connection connection;
             openDb(connection, u"damaged.db"_s);
             connection.select(u"SELECT v FROM t"_s);
             return connection.errorCode();
         },
         {SQLITE_CORRUPT, SQLITE_NOTADB},
         true},
        {"locked by another connection",
         [this] {
             makeDatabase(u"locked.db"_s, 1);
             Connection holder, other;
             openDb(holder, u"locked.db"_s);
             openDb(other, u"locked.db"_s);
             holder.execute(u"INSERT INTO t (v) VALUES ('held')"_s);
             other.setBusyTimeout(0);
             other.execute(u"INSERT INTO t (v) VALUES ('refused')"_s);
             return other.errorCode();
         },
         {SQLITE_BUSY},
         false},
        {"a full disk",
         [this] {
             makeDatabase(u"full.db"_s, 1);
             Connection connection;
             openDb(connection, u"full.db"_s);
             // The file may not grow by a page: as when the disk has no room left.
             const qint64 pages = connection.count(u"PRAGMA page_count"_s);
             connection.executeOutsideTransaction(u"PRAGMA max_page_count=%1"_s.arg(pages));
             connection.execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"x"_s.repeated(100000)});
             return connection.errorCode();
         },
         {SQLITE_FULL},
         false},
        {"a folder in the file's place",
         [this] {
             QDir().mkpath(dbPath(u"folder.db"_s));
             Connection connection;
             connection.open(dbPath(u"folder.db"_s), kKey, OpenMode::MustExist);
             return connection.errorCode();
         },
         {SQLITE_CANTOPEN},
         false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const int code = row.error();
        EXPECT_TRUE(row.codes.contains(code)) << code;
        EXPECT_EQ(zelt::sql::isFileContentError(code), row.fileContent);
    }
}

TEST_F(SqlTest, writesStayPrivateUntilCommit)
{
    Connection writer, reader;
    openDb(writer);
    openDb(reader);
    createSchema(writer, {u"CREATE TABLE t (v TEXT)"_s});
    const QString countRows = u"SELECT COUNT(*) FROM t"_s;
    EXPECT_EQ(reader.count(countRows), 0);

    ASSERT_TRUE(writer.execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"one"_s}));
    EXPECT_TRUE(writer.inTransaction());
    EXPECT_EQ(writer.changes(), 1);
    EXPECT_EQ(writer.count(countRows), 1);
    EXPECT_EQ(reader.count(countRows), 0);
    EXPECT_FALSE(reader.exists(u"SELECT 1 FROM t WHERE v = ? LIMIT 1"_s, {u"one"_s}));

    ASSERT_TRUE(writer.commit());
    EXPECT_FALSE(writer.inTransaction());
    // The reader read before the commit; it must not be stuck on that snapshot.
    EXPECT_EQ(reader.count(countRows), 1);
    EXPECT_TRUE(reader.exists(u"SELECT 1 FROM t WHERE v = ? LIMIT 1"_s, {u"one"_s}));
}

TEST_F(SqlTest, passEndsAsItsEndingSays)
{
    using Ending = std::function<void(std::unique_ptr<Connection> &, const std::function<void()> &writeTwo)>;
    const struct
    {
        const char *name;
        Ending end;
        qint64 rowsKept;
    } cases[] = {
        {"commit",
         [](auto &c, auto &writeTwo) {
             writeTwo();
             EXPECT_TRUE(c->commit());
         },
         2},
        {"rollback",
         [](auto &c, auto &writeTwo) {
             writeTwo();
             EXPECT_TRUE(c->rollback());
         },
         0},
        {"guard committed",
         [](auto &c, auto &writeTwo) {
             TransactionGuard guard(*c);
             writeTwo();
             EXPECT_TRUE(guard.commit());
         },
         2},
        {"guard left early",
         [](auto &c, auto &writeTwo) {
             TransactionGuard guard(*c);
             writeTwo();
         },
         0},
        {"close",
         [](auto &c, auto &writeTwo) {
             writeTwo();
             c->close();
         },
         0},
        {"connection destroyed",
         [](auto &c, auto &writeTwo) {
             writeTwo();
             c.reset();
         },
         0},
    };
    int round = 0;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString file = u"pass%1.db"_s.arg(++round);
        auto connection = std::make_unique<Connection>();
        openDb(*connection, file);
        createSchema(*connection, {u"CREATE TABLE t (v TEXT)"_s});
        row.end(connection, [&] {
            ASSERT_TRUE(connection->execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"a"_s}));
            ASSERT_TRUE(connection->insertRecord(u"t"_s, {{u"v"_s, u"b"_s}}));
        });
        if (connection) {
            EXPECT_FALSE(connection->inTransaction());
        }

        Connection other;
        openDb(other, file);
        EXPECT_EQ(other.count(u"SELECT COUNT(*) FROM t"_s), row.rowsKept);
        other.setBusyTimeout(0); // a lock left behind would fail this write at once
        EXPECT_TRUE(other.execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"c"_s}));
        EXPECT_TRUE(other.commit()) << other.errorMessage().toStdString();
    }
}

TEST_F(SqlTest, firstErrorOfAPassStaysUntilCommit)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (v TEXT)"_s});
    const QString insert = u"INSERT INTO t (v) VALUES (?)"_s;

    ASSERT_TRUE(c.execute(insert, {u"before"_s}));
    EXPECT_FALSE(c.execute(u"INSERT INTO missing (v) VALUES (?)"_s, {u"x"_s}));
    const int code = c.errorCode();
    const QString message = c.errorMessage();
    EXPECT_EQ(code, SQLITE_ERROR);
    EXPECT_TRUE(message.contains(u"missing"_s));
    EXPECT_EQ(c.errorStatement(), u"INSERT INTO missing (v) VALUES (?)"_s);

    EXPECT_TRUE(c.execute(insert, {u"after"_s}));
    EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM t"_s), 2);
    EXPECT_TRUE(c.select(u"SELEC v FROM t"_s).eof()); // a second, different failure
    EXPECT_EQ(c.errorCode(), code);
    EXPECT_EQ(c.errorMessage(), message);

    EXPECT_FALSE(c.commit());
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.errorCode(), code);
    EXPECT_TRUE(c.errorMessage().startsWith(message));
    EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM t"_s), 0); // nothing of the pass was stored
    EXPECT_FALSE(c.hasError());

    // Outside a pass each statement starts afresh.
    c.select(u"SELECT v FROM missing"_s);
    EXPECT_TRUE(c.hasError());
    c.select(u"SELECT v FROM t"_s);
    EXPECT_FALSE(c.hasError());

    // rollback() ends the pass and forgets its error.
    EXPECT_FALSE(c.execute(u"INSERT INTO missing (v) VALUES (1)"_s));
    EXPECT_TRUE(c.rollback());
    EXPECT_FALSE(c.hasError());
    EXPECT_FALSE(c.inTransaction());
}

TEST_F(SqlTest, failingCommitIsReportedAndLeavesNothingOpen)
{
    Connection c;
    openDb(c);
    ASSERT_TRUE(c.executeOutsideTransaction(u"PRAGMA foreign_keys=ON"_s));
    createSchema(c,
                 {u"CREATE TABLE parent (id INTEGER PRIMARY KEY)"_s,
                  u"CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"_s});

    ASSERT_TRUE(c.execute(u"INSERT INTO child (pid) VALUES (?)"_s, {42}));
    EXPECT_FALSE(c.executeOutsideTransaction(u"VACUUM"_s));
    EXPECT_EQ(c.errorCode(), SQLITE_MISUSE);
    c.clearError();

    EXPECT_FALSE(c.commit()); // the deferred key check fails only at COMMIT
    EXPECT_EQ(c.errorCode(), SQLITE_CONSTRAINT);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM child"_s), 0);

    Connection other;
    openDb(other);
    other.setBusyTimeout(0);
    EXPECT_TRUE(other.execute(u"INSERT INTO parent (id) VALUES (1)"_s));
    EXPECT_TRUE(other.commit()) << other.errorMessage().toStdString();
}

TEST_F(SqlTest, writeThatCannotTakeTheLockSpoilsItsPass)
{
    Connection a, b;
    openDb(a);
    openDb(b);
    createSchema(a, {u"CREATE TABLE t (v TEXT)"_s});
    const QString insert = u"INSERT INTO t (v) VALUES (?)"_s;

    ASSERT_TRUE(a.execute(insert, {u"a"_s}));
    b.setBusyTimeout(0);
    EXPECT_FALSE(b.execute(insert, {u"b1"_s}));
    EXPECT_EQ(b.errorCode(), SQLITE_BUSY);
    EXPECT_TRUE(b.inTransaction());

    ASSERT_TRUE(a.commit());
    EXPECT_TRUE(b.execute(insert, {u"b2"_s})); // the lock is free now, but b1 is already lost
    EXPECT_FALSE(b.commit());
    EXPECT_EQ(b.errorCode(), SQLITE_BUSY);
    EXPECT_EQ(b.count(u"SELECT COUNT(*) FROM t"_s), 1);
}

TEST_F(SqlTest, awkwardTextIsStoredAndFoundLiterally)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (v TEXT)"_s});
    const QStringList values = {u"O'Brien"_s, u"100%"_s, u"a_b"_s, u"C:\\temp"_s, u"50%_off\\'x'"_s,
                                u"Grüße"_s,   u"%"_s,    u"_"_s,   u"\\"_s,       u"''"_s};
    // Rows a wildcard reading of the values above would match as well.
    const QStringList decoys = {u"100 euros"_s, u"aXb"_s, u"C:Xtemp"_s, u"Grosse"_s, u"plain"_s};
    for (const QString &v : values + decoys)
        ASSERT_TRUE(c.insertRecord(u"t"_s, {{u"v"_s, v}})) << c.errorMessage().toStdString();
    ASSERT_TRUE(c.commit());

    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        const RecordSet equal = c.select(u"SELECT v FROM t WHERE v = ?"_s, {v});
        ASSERT_EQ(equal.rowCount(), 1);
        EXPECT_EQ(equal.field(u"v"_s), v);

        const QString like = u"SELECT COUNT(*) FROM t WHERE v LIKE ? ESCAPE '\\'"_s;
        EXPECT_EQ(c.count(like, {zelt::sql::escapeLike(v)}), 1);
        qint64 containing = 0;
        for (const QString &stored : values + decoys)
            containing += stored.contains(v, Qt::CaseInsensitive) ? 1 : 0;
        EXPECT_EQ(c.count(like, {u"%"_s + zelt::sql::escapeLike(v) + u"%"_s}), containing);
        EXPECT_FALSE(c.hasError()) << c.errorMessage().toStdString();
    }
}

// Long texts (recipient columns run to megabytes) are bound another way than short ones: either way the
// stored text is the text given, found again by equality, with characters of two, three and four bytes.
TEST_F(SqlTest, longTextsAreStoredWhole)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (v TEXT)"_s});
    const QString piece = u"anna@example.org|Grüße|\u20AC|\U0001F600|"_s;
    QStringList values;
    for (const qsizetype length : {qsizetype(65535), qsizetype(65536), qsizetype(300000)}) {
        QString text;
        while (text.size() + piece.size() <= length)
            text += piece;
        values.append(text + QString(length - text.size(), u'x'));
    }
    for (const QString &v : values)
        ASSERT_TRUE(c.insertRecord(u"t"_s, {{u"v"_s, v}})) << c.errorMessage().toStdString();
    ASSERT_TRUE(c.commit());
    for (const QString &v : values) {
        SCOPED_TRACE(v.size());
        const RecordSet equal = c.select(u"SELECT v, length(v) AS n FROM t WHERE v = ?"_s, {v});
        ASSERT_EQ(equal.rowCount(), 1);
        EXPECT_TRUE(equal.field(u"v"_s) == v);
        EXPECT_EQ(equal.integer(u"n"_s), v.toUcs4().size());
    }
}

// Long byte strings (attachment volumes) are read in place while the statement runs: what is stored is
// what was given, also when the caller changes its copy afterwards, when the bytes only borrow their
// storage, and when one string fills two columns.
TEST_F(SqlTest, longByteStringsAreStoredWhole)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (k TEXT, a BLOB, b BLOB)"_s});
    QList<QByteArray> given;
    for (const qsizetype length : {qsizetype(65535), qsizetype(65536), qsizetype(3 * 1024 * 1024)}) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            bytes[i] = char((i * 7 + length) % 251);
        given.append(bytes);
    }
    for (qsizetype i = 0; i < given.size(); ++i) {
        QByteArray owned = given.at(i);
        ASSERT_TRUE(c.insertRecord(u"t"_s, {{u"k"_s, u"owned%1"_s.arg(i)}, {u"a"_s, owned}, {u"b"_s, owned}}))
            << c.errorMessage().toStdString();
        owned.fill('z');
        const QByteArray borrowed = QByteArray::fromRawData(given.at(i).constData(), given.at(i).size());
        ASSERT_TRUE(c.insertRecord(u"t"_s, {{u"k"_s, u"borrowed%1"_s.arg(i)}, {u"a"_s, borrowed}, {u"b"_s, borrowed}}))
            << c.errorMessage().toStdString();
    }
    ASSERT_TRUE(c.commit());
    for (qsizetype i = 0; i < given.size(); ++i) {
        for (const QString &kind : {u"owned"_s, u"borrowed"_s}) {
            SCOPED_TRACE((kind + QString::number(given.at(i).size())).toStdString());
            const RecordSet row = c.select(u"SELECT a, b FROM t WHERE k = ?"_s, {kind + QString::number(i)});
            ASSERT_EQ(row.rowCount(), 1);
            EXPECT_TRUE(row.value(u"a"_s).toByteArray() == given.at(i));
            EXPECT_TRUE(row.value(u"b"_s).toByteArray() == given.at(i));
        }
    }
}

TEST_F(SqlTest, valuesAreBoundByTypeAndReadBack)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (v)"_s}); // no affinity: the value is stored as bound
    const struct
    {
        const char *name;
        QVariant value;
        const char *storedAs;
        QString field;
        qint64 integer;
        QByteArray bytes;
    } cases[] = {
        {"text", u"Grüße"_s, "text", u"Grüße"_s, 0, u"Grüße"_s.toUtf8()},
        {"empty text", u""_s, "text", u""_s, 0, {}},
        {"numeric text", u" 17"_s, "text", u" 17"_s, 17, " 17"},
        {"int", -5, "integer", u"-5"_s, -5, "-5"},
        {"64-bit integer", qint64(1) << 40, "integer", u"1099511627776"_s, qint64(1) << 40, "1099511627776"},
        {"largest unsigned that fits", quint64(std::numeric_limits<qint64>::max()), "integer",
         u"9223372036854775807"_s, std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {"bool", true, "integer", u"1"_s, 1, "1"},
        {"double", 2.5, "real", u"2.5"_s, 2, "2.5"},
        {"blob with a NUL", QByteArray("a\0b", 3), "blob", QString::fromUtf8("a\0b", 3), 0,
         QByteArray("a\0b", 3)},
        {"empty blob", QByteArray(), "blob", u""_s, 0, {}},
        {"null", QVariant(), "null", u""_s, 0, {}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(c.insertRecord(u"t"_s, {{u"v"_s, row.value}})) << c.errorMessage().toStdString();
        const RecordSet rs =
            c.select(u"SELECT typeof(v) AS kind, v FROM t WHERE rowid = ?"_s, {c.lastInsertRowId()});
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.field(u"Kind"_s), QString::fromLatin1(row.storedAs));
        EXPECT_EQ(rs.field(u"V"_s), row.field);
        EXPECT_EQ(rs.fieldAt(rs.columnPosition(u"V"_s)), row.field);
        EXPECT_EQ(rs.integer(u"v"_s), row.integer);
        EXPECT_EQ(rs.bytes(u"v"_s), row.bytes);
        EXPECT_EQ(rs.isNull(u"v"_s), !row.value.isValid());
    }
    EXPECT_TRUE(c.commit());

    // Reading by place outside the columns or past the last row gives the empty text.
    RecordSet rs = c.select(u"SELECT v FROM t WHERE rowid = 1"_s);
    EXPECT_EQ(rs.columnPosition(u"missing"_s), -1);
    EXPECT_EQ(rs.fieldAt(1), u""_s);
    EXPECT_EQ(rs.fieldAt(-1), u""_s);
    rs.next();
    EXPECT_EQ(rs.fieldAt(0), u""_s);
}

TEST_F(SqlTest, brokenStatementsFailWithAReason)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (v TEXT)"_s});
    const struct
    {
        const char *name;
        QString sql;
        QVariantList params;
        int code;
        QString reason;
    } cases[] = {
        {"syntax error", u"SELEC v FROM t"_s, {}, SQLITE_ERROR, u"syntax error"_s},
        {"missing table", u"SELECT v FROM nowhere"_s, {}, SQLITE_ERROR, u"no such table"_s},
        {"missing column", u"SELECT nope FROM t"_s, {}, SQLITE_ERROR, u"no such column"_s},
        {"two statements", u"SELECT 1; DELETE FROM t"_s, {}, SQLITE_MISUSE, u"one statement"_s},
        {"no statement", u"  -- nothing\n"_s, {}, SQLITE_MISUSE, u"empty"_s},
        {"too few values", u"SELECT v FROM t WHERE v = ? OR v = ?"_s, {1}, SQLITE_RANGE, u"2 parameters"_s},
        {"too many values", u"SELECT v FROM t"_s, {1}, SQLITE_RANGE, u"0 parameters"_s},
        {"a date", u"SELECT ?"_s, {QDate(2024, 1, 2)}, SQLITE_MISUSE, u"QDate"_s},
        {"unsigned beyond 64-bit signed",
         u"SELECT ?"_s,
         {std::numeric_limits<quint64>::max()},
         SQLITE_MISUSE,
         u"64-bit"_s},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        for (int attempt = 0; attempt < 2; ++attempt) { // the second one may come from the statement cache
            EXPECT_TRUE(c.select(row.sql, row.params).eof());
            EXPECT_EQ(c.errorCode(), row.code);
            EXPECT_TRUE(c.errorMessage().contains(row.reason)) << c.errorMessage().toStdString();
        }
        EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM t"_s), 0);
        EXPECT_FALSE(c.hasError());
        EXPECT_FALSE(c.inTransaction());
    }
}

TEST_F(SqlTest, statementCacheFollowsParametersAndSchemaChanges)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (a INTEGER)"_s});
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(c.execute(u"INSERT INTO t (a) VALUES (?)"_s, {i}));
    // More distinct statements than the cache holds, then the first ones again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM t WHERE a >= %1"_s.arg(i)), 40 - i);
    }
    EXPECT_EQ(c.select(u"SELECT * FROM t"_s).columns(), QStringList{u"a"_s});
    ASSERT_TRUE(c.execute(u"ALTER TABLE t ADD COLUMN b TEXT"_s));
    EXPECT_EQ(c.select(u"SELECT * FROM t"_s).columns(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(c.commit());
}

// Results of one cached statement share their column lookup: every spelling finds the first column of
// a name, and an editable result follows a column added since the statement was first run.
TEST_F(SqlTest, columnLookupIgnoresCaseAndFollowsSchemaChanges)
{
    Connection c;
    openDb(c);
    createSchema(c, {u"CREATE TABLE t (Name TEXT, note TEXT)"_s});
    ASSERT_TRUE(c.execute(u"INSERT INTO t (Name, note) VALUES ('ann', 'first')"_s));
    const QString twice = u"SELECT Name, note AS name, note FROM t"_s;
    for (int run = 0; run < 2; ++run) {
        const RecordSet rows = c.select(twice);
        for (const QString &spelling : {u"Name"_s, u"name"_s, u"NAME"_s})
            EXPECT_EQ(rows.field(spelling), u"ann"_s) << qPrintable(spelling);
        EXPECT_EQ(rows.field(u"NOTE"_s), u"first"_s);
        EXPECT_EQ(rows.columnPosition(u"name"_s), 0);
        EXPECT_FALSE(rows.hasColumn(u"zelt_rowid_"_s));
    }
    RecordSet before = c.selectForUpdate(u"t"_s, u"Name = ?"_s, {u"ann"_s});
    EXPECT_EQ(before.columns(), (QStringList{u"Name"_s, u"note"_s}));
    ASSERT_TRUE(c.execute(u"ALTER TABLE t ADD COLUMN Extra TEXT"_s));
    RecordSet after = c.selectForUpdate(u"t"_s, u"Name = ?"_s, {u"ann"_s});
    EXPECT_EQ(after.columns(), (QStringList{u"Name"_s, u"note"_s, u"Extra"_s}));
    ASSERT_TRUE(after.edit());
    ASSERT_TRUE(after.setField(u"extra"_s, u"added"_s));
    ASSERT_TRUE(after.update());
    EXPECT_EQ(after.field(u"EXTRA"_s), u"added"_s);
    EXPECT_EQ(after.field(u"note"_s), u"first"_s);
    EXPECT_TRUE(c.commit());
}

// ---- a look at a file as it stands ----------------------------------------------------------------

// The files of the test's folder, each with a digest of its bytes, its owner, its mode and its times of
// change (of its content and of its status).
QMap<QString, QString> folderState(const QString &folder)
{
    QMap<QString, QString> state;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QString path = QDir(folder).filePath(name);
        struct stat status = {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
            state.insert(name, u"(no status)"_s);
            continue;
        }
        state.insert(
            name, QString::fromLatin1(
                      QCryptographicHash::hash(SqlTest::contents(path), QCryptographicHash::Sha256).toHex()) +
                      u" owner %1:%2 mode %3 changed %4.%5 status %6.%7"_s.arg(status.st_uid)
                          .arg(status.st_gid)
                          .arg(status.st_mode, 0, 8)
                          .arg(status.st_mtim.tv_sec)
                          .arg(status.st_mtim.tv_nsec)
                          .arg(status.st_ctim.tv_sec)
                          .arg(status.st_ctim.tv_nsec));
    }
    return state;
}

// A database file at name left with a write-ahead log that holds its last rows, as a crash leaves it: the
// file holds `rows` rows, the log `logged` more. Made from copies taken while a connection has them open.
void fileWithItsLog(SqlTest &test, const QString &name, int rows, int logged)
{
    const QString source = test.dbPath(name + u".source"_s);
    {
        Connection connection;
        ASSERT_TRUE(connection.open(source, kKey));
        test.createSchema(connection, {u"CREATE TABLE t (v TEXT)"_s});
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(
                connection.execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"row %1 "_s.arg(i).repeated(10)}));
        ASSERT_TRUE(connection.commit());
        ASSERT_TRUE(connection.executeOutsideTransaction(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
        ASSERT_TRUE(connection.executeOutsideTransaction(u"PRAGMA wal_autocheckpoint=0"_s));
        for (int i = 0; i < logged; ++i)
            ASSERT_TRUE(connection.execute(u"INSERT INTO t (v) VALUES (?)"_s, {u"logged %1"_s.arg(i)}));
        ASSERT_TRUE(connection.commit());
        ASSERT_TRUE(QFile::copy(source, test.dbPath(name)));
        ASSERT_TRUE(QFile::copy(source + u"-wal"_s, test.dbPath(name) + u"-wal"_s));
    }
    for (const QString &ending : {QString(), u"-wal"_s, u"-shm"_s})
        QFile::remove(source + ending);
}

void cutTo(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
}

// A writer of the file at name killed after it committed more rows (the write-ahead log holds them) and,
// with spilling, within a later transaction whose pages spilled into the log uncommitted.
void killedWithItsLog(SqlTest &test, const QString &name, bool spilling)
{
    QStringList statements{u"INSERT INTO t (v) SELECT v FROM t LIMIT 40"_s};
    if (spilling)
        statements << u"PRAGMA cache_size=5"_s << u"BEGIN"_s << u"INSERT INTO t (v) SELECT v || v FROM t"_s;
    ASSERT_EQ(zelt::test::writeThenBeKilled(test.dbPath(name), kKey, statements), QString());
    ASSERT_GT(QFileInfo(test.dbPath(name) + u"-wal"_s).size(), 0);
}

// Beside the whole file look.db, a log of rows changed in other.db, a file like it with its own salt (so
// another key for its pages): the log carries no first page.
void anotherFilesLogOfRows(SqlTest &test, zelt::test::KilledLog log, const QString &change)
{
    test.makeDatabase(u"look.db"_s, 2000);
    test.makeDatabase(u"other.db"_s, 2000);
    ASSERT_TRUE(zelt::test::putAnotherFilesLog(test.dbPath(u"look.db"_s), test.dbPath(u"other.db"_s), kKey,
                                               log, {change}));
    QFile::remove(test.dbPath(u"other.db"_s));
}

// Beside the whole file look.db, a log of a change to other.db, a file made like it (so with as many pages,
// but its own salt, so another key for its pages) that then got tables of its own, one page each, after them:
// the change touches those pages only. The log taken in lengthens look.db with pages past the count of its
// header, each of which the log holds.
void anotherFilesLogPastTheEnd(SqlTest &test, zelt::test::KilledLog log)
{
    test.makeDatabase(u"look.db"_s, 300);
    test.makeDatabase(u"other.db"_s, 300);
    constexpr int kTables = 8;
    // A tool that does not sync its journal has the engine take in every page the journal holds, not only
    // those it synced before it wrote to the file; the setting is made outside the killed transaction.
    QStringList change;
    if (log == zelt::test::KilledLog::HotJournal)
        change << u"COMMIT"_s << u"PRAGMA synchronous=OFF"_s << u"BEGIN"_s;
    {
        Connection other;
        test.openDb(other, u"other.db"_s);
        for (int i = 0; i < kTables; ++i) {
            ASSERT_TRUE(other.execute(u"CREATE TABLE p%1 (v TEXT)"_s.arg(i)));
            ASSERT_TRUE(other.execute(u"INSERT INTO p%1 (v) VALUES ('before')"_s.arg(i)));
            change.append(u"UPDATE p%1 SET v = 'after'"_s.arg(i));
        }
        ASSERT_TRUE(other.commit());
    }
    const qint64 pages = QFileInfo(test.dbPath(u"look.db"_s)).size() / 1024;
    ASSERT_EQ(QFileInfo(test.dbPath(u"other.db"_s)).size() / 1024, pages + kTables);
    ASSERT_TRUE(zelt::test::putAnotherFilesLog(test.dbPath(u"look.db"_s), test.dbPath(u"other.db"_s), kKey,
                                               log, change));
    QFile::remove(test.dbPath(u"other.db"_s));
}

// Cuts the file within its last page, which its header counts.
void cutWithinTheLastPage(const QString &path)
{
    cutTo(path, QFileInfo(path).size() - 517);
}

// A look at a database file reads it as it stands with its log, and writes nothing: neither the file nor
// a side file changes (not its owner or its times either, also where a side file is another user's), none
// is made or removed, whether the file is whole or cut short, and whether the log beside it is its own or
// another file's. The file's own log of a writer killed at work is taken in as the engine takes it in;
// where a page lies neither in the file nor in its log, the file is found cut short, and where a log beside
// it brings pages that do not read with the file's key, it is not whole. Where the look finds the file
// whole, an ordinary open afterwards finds what the look found.
TEST_F(SqlTest, aLookAtAFileWithItsLogWritesNothing)
{
    const char *const kCut = "it is cut short";
    const char *const kLogTakenIn = "with the log beside it taken in";
    const char *const kPastTheEnd = "does not read with the file's key";
    const struct
    {
        const char *name;
        std::function<void(SqlTest &test)> prepare;
        bool opens;
        bool whole;
        qint64 rows;         // what the look counts, where it opens and is whole
        const char *refusal; // how the reason begins, where it opens and is not whole
        const char *names = ""; // what the reason says after it
    } cases[] = {
        {"a whole file whose last rows are in its log",
         [](SqlTest &test) { fileWithItsLog(test, u"look.db"_s, 500, 40); }, true, true, 540, ""},
        {"a whole file without a log", [](SqlTest &test) { test.makeDatabase(u"look.db"_s, 300); }, true,
         true, 300, ""},
        {"an empty file", [](SqlTest &test) { QFile(test.dbPath(u"look.db"_s)).open(QIODevice::WriteOnly); },
         true, true, -1, ""},
        {"a writer killed after its commit",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 300);
             killedWithItsLog(test, u"look.db"_s, false);
         },
         true, true, 340, ""},
        {"a writer killed while its transaction spilled into its log",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 300);
             killedWithItsLog(test, u"look.db"_s, true);
         },
         true, true, 340, ""},
        {"a writer killed in a rollback journal, its hot journal beside the whole file",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 300);
             ASSERT_EQ(zelt::test::killedInARollback(test.dbPath(u"look.db"_s), kKey,
                                                     {u"DELETE FROM t WHERE rowid > 100"_s,
                                                      u"INSERT INTO t (v) SELECT v || v FROM t"_s}),
                       QString());
         },
         true, true, 300, ""},
        {"a short hot journal beside a file cut by a page it does not hold",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 300);
             ASSERT_GT(zelt::test::cutWithItsHotJournal(test.dbPath(u"look.db"_s), kKey, 1, 0), 0);
         },
         true, false, 0, kCut},
        {"a hot journal of changed rows beside a file cut by a page it does not hold",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 300);
             ASSERT_GT(zelt::test::cutWithItsHotJournal(test.dbPath(u"look.db"_s), kKey, 1, 40), 0);
         },
         true, false, 0, kCut},
        {"a file cut at a page boundary, with its own log",
         [](SqlTest &test) {
             fileWithItsLog(test, u"look.db"_s, 2000, 3);
             cutTo(test.dbPath(u"look.db"_s),
                   contents(test.dbPath(u"look.db"_s)).size() / 1024 * 3 / 5 * 1024);
         },
         true, false, 0, kCut},
        {"a file cut within a page, with its own log",
         [](SqlTest &test) {
             fileWithItsLog(test, u"look.db"_s, 2000, 3);
             cutTo(test.dbPath(u"look.db"_s), contents(test.dbPath(u"look.db"_s)).size() / 2 + 517);
         },
         true, false, 0, kCut},
        {"a file cut within its last page, without a log",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 2000);
             cutWithinTheLastPage(test.dbPath(u"look.db"_s));
         },
         true, false, 0, kCut},
        {"a file cut within its last page, with a log that lacks it",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 2000);
             ASSERT_EQ(zelt::test::writeThenBeKilled(test.dbPath(u"look.db"_s), kKey,
                                                     {u"UPDATE t SET v = 'changed' WHERE rowid = 1"_s}),
                       QString());
             cutWithinTheLastPage(test.dbPath(u"look.db"_s));
         },
         true, false, 0, kCut},
        {"a file cut at a page boundary, without a log",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 2000);
             cutTo(test.dbPath(u"look.db"_s), contents(test.dbPath(u"look.db"_s)).size() / 1024 / 2 * 1024);
         },
         false, false, 0, ""},
        {"a whole file with another file's log",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 2000);
             fileWithItsLog(test, u"other.db"_s, 30, 200);
             ASSERT_TRUE(QFile::rename(test.dbPath(u"other.db-wal"_s), test.dbPath(u"look.db-wal"_s)));
             QFile::remove(test.dbPath(u"other.db"_s));
         },
         false, false, 0, ""},
        {"a whole file with another file's log of row changes",
         [](SqlTest &test) {
             anotherFilesLogOfRows(test, zelt::test::KilledLog::WriteAheadLog,
                                   u"UPDATE t SET v = upper(v) WHERE rowid <= 5"_s);
         },
         true, false, 0, kLogTakenIn},
        {"a whole file with another file's hot journal of row changes",
         [](SqlTest &test) {
             anotherFilesLogOfRows(test, zelt::test::KilledLog::HotJournal,
                                   u"UPDATE t SET v = upper(v) WHERE rowid <= 400"_s);
         },
         true, false, 0, kLogTakenIn},
        // Every page is encrypted: a page of zeros is a block that a crash of the file system left.
        {"a page of zeros among its rows, without a log",
         [](SqlTest &test) {
             test.makeDatabase(u"look.db"_s, 2000);
             ASSERT_TRUE(zelt::test::zeroPage(test.dbPath(u"look.db"_s), 10, 1024));
         },
         true, false, 0, "page 10 is all zeros"},
        {"a page of zeros among its rows, with its own log",
         [](SqlTest &test) {
             fileWithItsLog(test, u"look.db"_s, 2000, 3);
             ASSERT_TRUE(zelt::test::zeroPage(test.dbPath(u"look.db"_s), 10, 1024));
         },
         true, false, 0, "with the log beside it taken in, page 10 is all zeros"},
        // The engine reads no page past the header's count, which the log leaves as it is.
        {"a whole file with another file's log of pages past its end",
         [](SqlTest &test) { anotherFilesLogPastTheEnd(test, zelt::test::KilledLog::WriteAheadLog); }, true,
         false, 0, kLogTakenIn, kPastTheEnd},
        {"a whole file with another file's hot journal of pages past its end",
         [](SqlTest &test) { anotherFilesLogPastTheEnd(test, zelt::test::KilledLog::HotJournal); }, true,
         false, 0, kLogTakenIn, kPastTheEnd},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(m_home.path()).entryList(QDir::Files))
            QFile::remove(m_home.filePath(name));
        c.prepare(*this);
        if (HasFatalFailure())
            return;
        // Side files another user's, as a database tool run by another user leaves them: the engine's own
        // file layer, run as root, gives such a file it opens the owner of the database file.
        if (::geteuid() == 0) {
            for (const QString &name :
                 QDir(m_home.path()).entryList({u"*-wal"_s, u"*-journal"_s, u"*-shm"_s}, QDir::Files))
                ASSERT_EQ(
                    ::chown(QFile::encodeName(m_home.filePath(name)).constData(), kAnotherUser, kAnotherUser),
                    0);
        }
        const QMap<QString, QString> before = folderState(m_home.path());
        ASSERT_TRUE(before.contains(u"look.db"_s));

        bool opened = false;
        bool whole = false;
        qint64 rows = -1;
        QString reason;
        {
            Connection look;
            opened = look.open(dbPath(u"look.db"_s), kKey, OpenMode::Look);
            if (opened) {
                whole = zelt::sql::holdsEveryPage(look, zelt::sql::EngineCheck::Integrity,
                                                  zelt::sql::PageReads::WithALog, &reason);
                // A foreign log's pages do not read with this file's key.
                if (whole && look.exists(u"SELECT name FROM sqlite_master WHERE name = 't' LIMIT 1"_s))
                    rows = look.count(u"SELECT COUNT(*) FROM t"_s);
            } else {
                EXPECT_TRUE(zelt::sql::isFileContentError(look.errorCode()))
                    << look.errorMessage().toStdString();
            }
        }
        EXPECT_EQ(folderState(m_home.path()), before);
        EXPECT_EQ(opened && whole, c.opens && c.whole) << reason.toStdString();
        if (c.opens) {
            EXPECT_TRUE(opened);
            EXPECT_EQ(whole, c.whole);
        }
        if (opened && !whole) {
            EXPECT_TRUE(reason.startsWith(QLatin1String(c.refusal))) << reason.toStdString();
            EXPECT_TRUE(reason.contains(QLatin1String(c.names))) << reason.toStdString();
        }
        if (c.whole && c.rows >= 0) {
            EXPECT_EQ(rows, c.rows);
        }
        if (c.whole && c.rows > 0) {
            // The ordinary open takes the log into the file as it always has.
            Connection connection;
            openDb(connection, u"look.db"_s);
            EXPECT_EQ(connection.count(u"SELECT COUNT(*) FROM t"_s), c.rows);
        }
    }
}

// How another program puts a file in the place of a database file: copied over it (the same file, its bytes
// replaced), or copied beside it and renamed over it (another file under its name).
enum class Replacement
{
    InPlace,
    ByRename,
};

void replaceFile(const QString &from, const QString &to, Replacement how)
{
    if (how == Replacement::InPlace) {
        ASSERT_EQ(QProcess::execute(u"cp"_s, {from, to}), 0);
        return;
    }
    ASSERT_EQ(QProcess::execute(u"cp"_s, {from, to + u".copy"_s}), 0);
    ASSERT_EQ(QProcess::execute(u"mv"_s, {to + u".copy"_s, to}), 0);
}

// A guarded file that another program replaces while a connection holds it (a transaction open, a write
// outside one waiting) is written no more through that connection, whichever way the copy came: each write
// is refused as one to a moved file, the watcher hears of it once, no new connection opens on it (it would
// take the old log into the copy), and the close leaves the copy as it came. Commits on the guarded file
// leave its log empty, so the copy meets none of the replaced file's pages beside it; a commit while
// another connection reads the log leaves it for a later one, without waiting for the reader.
TEST_F(SqlTest, aGuardedFileReplacedUnderItsConnectionIsWrittenNoMore)
{
    for (const Replacement how : {Replacement::InPlace, Replacement::ByRename}) {
        SCOPED_TRACE(how == Replacement::InPlace ? "copied over it" : "renamed over it");
        const QString name = how == Replacement::InPlace ? u"in-place.db"_s : u"renamed.db"_s;
        const QString path = dbPath(name);
        makeDatabase(name + u".backup"_s, 30);
        Connection live;
        openDb(live, name);
        createSchema(live, {u"CREATE TABLE t (v TEXT)"_s});
        ASSERT_TRUE(zelt::sql::guardAgainstReplacement(path));
        QStringList told;
        zelt::sql::setReplacementWatcher([&told](const QString &replaced) { told.append(replaced); });

        {
            Connection reader;
            openDb(reader, name);
            // A read transaction: it holds the log's pages that it reads.
            ASSERT_TRUE(reader.executeOutsideTransaction(u"BEGIN DEFERRED"_s));
            ASSERT_EQ(reader.count(u"SELECT COUNT(*) FROM t"_s), 0);
            ASSERT_TRUE(live.execute(u"INSERT INTO t (v) VALUES ('read meanwhile')"_s));
            ASSERT_TRUE(live.commit()) << live.errorMessage().toStdString();
            EXPECT_GT(QFileInfo(path + u"-wal"_s).size(), 0) << "the log was emptied under its reader";
            reader.close();
        }
        ASSERT_TRUE(live.execute(u"INSERT INTO t (v) VALUES ('kept')"_s));
        ASSERT_TRUE(live.commit());
        EXPECT_EQ(QFileInfo(path + u"-wal"_s).size(), 0) << "the commit left the log empty";
        EXPECT_FALSE(zelt::sql::wasReplaced(path));

        ASSERT_TRUE(live.execute(u"INSERT INTO t (v) VALUES ('open')"_s));
        ASSERT_NO_FATAL_FAILURE(replaceFile(dbPath(name + u".backup"_s), path, how));
        const QByteArray copied = contents(path);
        EXPECT_FALSE(live.commit());
        EXPECT_EQ(live.errorCode(), SQLITE_READONLY_DBMOVED);
        const std::pair<const char *, std::function<bool()>> writes[] = {
            {"a write", [&live] { return live.execute(u"INSERT INTO t (v) VALUES ('late')"_s); }},
            {"a transaction begun", [&live] { return live.begin(); }},
            {"a statement outside a transaction",
             [&live] { return live.executeOutsideTransaction(u"PRAGMA user_version = 7"_s); }},
        };
        for (const auto &[write, run] : writes) {
            SCOPED_TRACE(write);
            EXPECT_FALSE(run());
            EXPECT_EQ(live.errorCode(), SQLITE_READONLY_DBMOVED);
            EXPECT_TRUE(live.errorMessage().contains(u"has been replaced"_s))
                << live.errorMessage().toStdString();
            live.rollback();
        }
        EXPECT_EQ(told, QStringList{path});
        EXPECT_EQ(zelt::sql::replacedFiles(), QStringList{path});
        Connection late;
        EXPECT_FALSE(late.open(path, kKey));
        EXPECT_EQ(late.errorCode(), SQLITE_READONLY_DBMOVED) << late.errorMessage().toStdString();
        live.close();
        EXPECT_TRUE(contents(path) == copied) << "the copy was written into";
        zelt::sql::stopGuardingFiles();
        zelt::sql::setReplacementWatcher({});

        Connection reopened;
        openDb(reopened, name);
        EXPECT_EQ(reopened.count(u"SELECT COUNT(*) FROM t"_s), 30) << "the copy reads whole";
    }
}

// A connection closed while the file is held under a shared lock leaves the file as it stands, although
// its log holds committed pages, and leaves the log where it is: what a copy put in place of the file
// needs, for the log's pages belong to the file it replaced.
TEST_F(SqlTest, aConnectionClosedUnderASharedLockWritesNothingIntoItsFile)
{
    makeDatabase(u"copy.db"_s, 30);
    Connection live;
    openDb(live);
    createSchema(live, {u"CREATE TABLE t (v TEXT)"_s});
    ASSERT_TRUE(live.executeOutsideTransaction(u"PRAGMA wal_autocheckpoint=0"_s));
    ASSERT_TRUE(live.execute(u"INSERT INTO t (v) VALUES ('logged')"_s));
    ASSERT_TRUE(live.commit());
    ASSERT_GT(QFileInfo(dbPath() + u"-wal"_s).size(), 0);
    ASSERT_NO_FATAL_FAILURE(replaceFile(dbPath(u"copy.db"_s), dbPath(), Replacement::InPlace));
    const QByteArray copied = contents(dbPath());
    {
        const zelt::sql::SharedFileLock lock(dbPath());
        ASSERT_TRUE(lock.held()) << lock.reason().toStdString();
        live.close();
    }
    EXPECT_TRUE(contents(dbPath()) == copied) << "the log was written into the file";
    EXPECT_GT(QFileInfo(dbPath() + u"-wal"_s).size(), 0);
}

class EditTest : public SqlTest
{
public:
    void SetUp() override
    {
        openDb(c);
        createSchema(c, {u"CREATE TABLE people (name TEXT, email TEXT, note TEXT, visits INTEGER)"_s});
        ASSERT_TRUE(c.insertRecord(u"people"_s, {{u"name"_s, u"Ann"_s},
                                                 {u"email"_s, u"ann@example.org"_s},
                                                 {u"note"_s, QVariant()},
                                                 {u"visits"_s, 1}}));
        ASSERT_TRUE(c.insertRecord(u"people"_s, {{u"name"_s, u"Bob"_s}, {u"visits"_s, 2}}));
        ASSERT_TRUE(c.commit());
    }

    QString emailOf(Connection &connection, const QString &name)
    {
        return connection.select(u"SELECT email FROM people WHERE name = ?"_s, {name}).field(u"email"_s);
    }

    Connection c;
};

TEST_F(EditTest, rowIsEditedThroughItsRowid)
{
    RecordSet rs = c.selectForUpdate(u"people"_s, u"visits >= ? ORDER BY name"_s, {1});
    ASSERT_EQ(rs.rowCount(), 2) << c.errorMessage().toStdString();
    EXPECT_EQ(rs.columns(), (QStringList{u"name"_s, u"email"_s, u"note"_s, u"visits"_s}));
    EXPECT_EQ(rs.field(u"NAME"_s), u"Ann"_s);
    EXPECT_TRUE(rs.isNull(u"Note"_s));
    EXPECT_EQ(rs.field(u"note"_s), u""_s);

    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.field(u"name"_s), u"Bob"_s);
    EXPECT_EQ(rs.field(u"email"_s), u""_s);
    ASSERT_TRUE(rs.edit());
    ASSERT_TRUE(rs.setField(u"Email"_s, u"bob@example.org"_s));
    ASSERT_TRUE(rs.setField(u"visits"_s, u"42"_s));
    ASSERT_TRUE(rs.update()) << c.errorMessage().toStdString();
    EXPECT_EQ(rs.field(u"email"_s), u"bob@example.org"_s);
    EXPECT_EQ(rs.value(u"visits"_s), QVariant(qint64(42))); // reread: the column stored it as an integer
    EXPECT_TRUE(c.inTransaction());

    Connection other;
    openDb(other);
    EXPECT_EQ(emailOf(other, u"Bob"_s), u""_s);
    ASSERT_TRUE(c.commit());
    EXPECT_EQ(emailOf(other, u"Bob"_s), u"bob@example.org"_s);
    EXPECT_EQ(emailOf(other, u"Ann"_s), u"ann@example.org"_s);
    EXPECT_FALSE(rs.next());
    EXPECT_TRUE(rs.eof());
}

TEST_F(EditTest, editIsRefusedWhereItCannotWriteBack)
{
    const struct
    {
        const char *name;
        std::function<bool(EditTest &, RecordSet &)> attempt;
    } cases[] = {
        {"plain select",
         [](EditTest &t, RecordSet &rs) {
             rs = t.c.select(u"SELECT rowid, * FROM people"_s);
             return rs.edit();
         }},
        {"no current row",
         [](EditTest &, RecordSet &rs) {
             while (rs.next()) {
             }
             return rs.edit();
         }},
        {"setField without edit", [](EditTest &, RecordSet &rs) { return rs.setField(u"email"_s, u"x"_s); }},
        {"update without edit", [](EditTest &, RecordSet &rs) { return rs.update(); }},
        {"unknown column",
         [](EditTest &, RecordSet &rs) { return rs.edit() && rs.setField(u"nope"_s, u"x"_s); }},
        {"edit abandoned by moving",
         [](EditTest &, RecordSet &rs) {
             rs.edit();
             rs.setField(u"email"_s, u"x"_s);
             rs.next();
             return rs.update();
         }},
        {"row deleted meanwhile",
         [](EditTest &t, RecordSet &rs) {
             rs.edit();
             rs.setField(u"email"_s, u"x"_s);
             t.c.execute(u"DELETE FROM people"_s);
             return rs.update();
         }},
        {"connection reopened",
         [](EditTest &t, RecordSet &rs) {
             rs.edit();
             rs.setField(u"email"_s, u"x"_s);
             t.c.close();
             t.openDb(t.c);
             return rs.update();
         }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        RecordSet rs = c.selectForUpdate(u"people"_s, u"1 ORDER BY name"_s);
        ASSERT_EQ(rs.rowCount(), 2);
        EXPECT_FALSE(row.attempt(*this, rs));
        EXPECT_FALSE(rs.errorMessage().isEmpty());
        EXPECT_TRUE(c.hasError()); // counts in the pass like a failed statement
        c.rollback();
        EXPECT_EQ(emailOf(c, u"Ann"_s), u"ann@example.org"_s);
        EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM people"_s), 2);
    }
}

TEST_F(EditTest, namesThatAreNotPlainIdentifiersAreRefused)
{
    const struct
    {
        const char *name;
        QString table;
        QString column;
    } cases[] = {
        {"table with a quote", u"people\" (name) VALUES ('x'); --"_s, u"name"_s},
        {"table with a space", u"people x"_s, u"name"_s},
        {"table starting with a digit", u"1people"_s, u"name"_s},
        {"empty column", u"people"_s, u""_s},
        {"column with a dot", u"people"_s, u"people.name"_s},
        {"non-ASCII column", u"people"_s, u"näme"_s},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(c.insertRecord(row.table, {{row.column, u"x"_s}}));
        EXPECT_EQ(c.errorCode(), SQLITE_MISUSE);
        if (row.table != u"people"_s) {
            EXPECT_TRUE(c.selectForUpdate(row.table).eof());
            EXPECT_EQ(c.errorCode(), SQLITE_MISUSE);
        }
        EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM people"_s), 2);
    }
    EXPECT_TRUE(c.insertRecord(u"people"_s, {{u"Name"_s, u"_Cy"_s}, {u"visits"_s, 3}, {u"NAME"_s, u"Cy"_s}}));
    EXPECT_EQ(c.count(u"SELECT COUNT(*) FROM people WHERE name = 'Cy' AND visits = 3"_s), 1);
    EXPECT_TRUE(c.commit());
}

} // namespace
