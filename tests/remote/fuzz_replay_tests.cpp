// Every input the fuzzer was seeded with or found, replayed through the same harness: the outcome keeps
// the recognition's rules (one counter, a language for accepted mails, no database error).

#include "command_mail_fixture.h"

#include "command_mail_harness.h"
#include "remote/command_mail_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;
namespace kind = zelt::remote::kind;

namespace zelt::test {
namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

TEST_F(CommandMailTest, seedsOfTheFuzzerKeepTheirKind)
{
    // The seeds are meaningful mails; the kind each one must come out as.
    const QHash<QString, QString> kinds{
        {u"subscription_with_profile_tail.eml"_s, kind::RequestSubscription},
        {u"removal_q_encoded_folded.eml"_s, kind::RequestRemoval1},
        {u"removal_link_b_encoded.eml"_s, kind::RequestRemoval2},
        {u"opt_in_with_token.eml"_s, kind::OptInRequest},
        {u"opt_out_latin1.eml"_s, kind::OptOutRequest},
        {u"bounce_multipart.eml"_s, kind::ReturnedMail},
    };
    const QStringList seeds = filesIn(QStringLiteral(ZELT_REMOTE_FIXTURES_DIR "/fuzz-corpus"));
    ASSERT_FALSE(seeds.isEmpty());
    for (const QString &path : seeds) {
        SCOPED_TRACE(path.toStdString());
        QVariantMap data;
        const QString problem = fuzz::feedRawMail(contents(path), m_databases, m_run, &data);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(data.value(remote::key::CommandMail).toString(),
                  kinds.value(QFileInfo(path).fileName(), kind::UnknownMail));
    }
}

TEST_F(CommandMailTest, inputsTheFuzzerFoundStayHarmless)
{
    for (const QString &path : filesIn(QStringLiteral(ZELT_REMOTE_FIXTURES_DIR "/crashes"))) {
        SCOPED_TRACE(path.toStdString());
        const QString problem = fuzz::feedRawMail(contents(path), m_databases, m_run);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

} // namespace
} // namespace zelt::test
