// Another program reading encrypted database files, as a user's own database tool does: it opens each
// file named on the command line with the key given in FOREIGN_READER_KEY, reads its schema and closes
// it again. With "--query SQL" in front of the files it prints the first column of the query's first
// row for each file. With "--hold" in front of the files it keeps them open once read, prints "held" and
// closes them only when its standard input ends; "--hold-read" keeps a read transaction open on each
// meanwhile, "--hold-write" a write transaction. Exits with 0 when every file was read.
// With "--write-then-killed FILE STATEMENT..." it writes as a database tool killed at work: it runs the
// statements on FILE in order and is then killed (SIGKILL) with the file still open, so that whatever log
// the engine had beside it at that moment stays. Exits with 1 when a statement fails.
#include <sqlcipher/sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int writeThenBeKilled(const char *key, int count, char **arguments)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(arguments[0], &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(db, key, int(std::strlen(key)));
    for (int i = 1; rc == SQLITE_OK && i < count; ++i) {
        rc = sqlite3_exec(db, arguments[i], nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            std::fprintf(stderr, "%s: %d: %s\n", arguments[i], rc, sqlite3_errmsg(db));
    }
    if (rc != SQLITE_OK)
        return 1;
    std::fflush(nullptr);
    std::raise(SIGKILL);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const char *key = std::getenv("FOREIGN_READER_KEY");
    if (!key || !*key) {
        std::fprintf(stderr, "FOREIGN_READER_KEY is not set\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[1], "--write-then-killed") == 0)
        return writeThenBeKilled(key, argc - 2, argv + 2);
    int first = 1;
    const char *query = "SELECT count(*) FROM sqlite_master";
    const bool printing = argc > 2 && std::strcmp(argv[1], "--query") == 0;
    const char *begin = nullptr;
    if (argc > 1 && std::strcmp(argv[1], "--hold-read") == 0)
        begin = "BEGIN";
    else if (argc > 1 && std::strcmp(argv[1], "--hold-write") == 0)
        begin = "BEGIN IMMEDIATE";
    const bool holding = begin || (argc > 1 && std::strcmp(argv[1], "--hold") == 0);
    if (printing) {
        query = argv[2];
        first = 3;
    } else if (holding) {
        first = 2;
    }
    int failures = 0;
    std::vector<sqlite3 *> held;
    for (int i = first; i < argc; ++i) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *statement = nullptr;
        int rc = sqlite3_open_v2(argv[i], &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_key(db, key, int(std::strlen(key)));
        if (rc == SQLITE_OK && begin)
            rc = sqlite3_exec(db, begin, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW && printing) {
                const unsigned char *text = sqlite3_column_text(statement, 0);
                std::printf("%s\n", text ? reinterpret_cast<const char *>(text) : "");
            }
            rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        if (rc != SQLITE_OK) {
            std::fprintf(stderr, "%s: %d: %s\n", argv[i], rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            ++failures;
        }
        sqlite3_finalize(statement);
        if (holding && rc == SQLITE_OK)
            held.push_back(db);
        else
            sqlite3_close(db);
    }
    if (holding) {
        std::printf("%s\n", failures == 0 ? "held" : "failed");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        for (sqlite3 *db : held) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
    return failures == 0 ? 0 : 1;
}
