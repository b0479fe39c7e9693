/*
 * Checks the attachment volume functions from both ends: packFolder turns the plain files of a
 * folder into one byte array, unpackVolume writes such an array into a target folder and fills an
 * UnpackReport with extracted names and refused entries, and volumeNameProblem judges a single
 * entry name. Each fixture test works in a fresh temporary root holding source and parent/target,
 * so a test can look one level above the target for anything that escaped it. Crafted volumes come
 * straight from libarchive through craftArchive, so they can hold entries packFolder would never
 * write.
 */
#include "platform/attachment_volume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zelt::platform {
namespace {

// Makes repeatable binary bytes of the given size, so equal sizes give equal arrays that can also
// be searched for inside a volume; e.g. byte 1 is 7 and byte 251 is (1757 + 1) & 0xFF = 222.
QByteArray binaryContent(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unopenable file yields a marker instead of an empty array, so a file that was
    // never extracted cannot pass for the expected empty.txt.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

QStringList entriesOf(const QString &folder)
{
    // Hidden and System widen the listing to dot files, pipes and device files, so the emptiness
    // checks see anything an unpack left behind.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// An entry written raw into a hand-made archive, the way a hostile sender could.
struct RawEntry
{
    QByteArray name;
    mode_t type = AE_IFREG;
    QByteArray content;
    QByteArray linkTarget; // symbolic link target, or the entry a hard link names
    // When set, linkTarget is written as a hard link; otherwise linkTarget is used only for
    // AE_IFLNK entries.
    bool hardLink = false;
};

// libarchive write callback: appends each block to the QByteArray given as client data and reports
// the whole length as written, so the archive is built in memory.
la_ssize_t appendBytes(archive *, void *clientData, const void *buffer, size_t length)
{
    static_cast<QByteArray *>(clientData)->append(static_cast<const char *>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

// Writes the entries in the given order, with no name checks, into a restricted pax tar, so tests
// can feed unpackVolume names and types that packFolder refuses.
QByteArray craftArchive(const QList<RawEntry> &entries)
{
    QByteArray bytes;
    archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_open2(a, &bytes, nullptr, appendBytes, nullptr, nullptr);
    for (const RawEntry &raw : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, raw.name.constData());
        archive_entry_set_filetype(entry, raw.type);
        archive_entry_set_perm(entry, 0777);
        if (raw.hardLink)
            archive_entry_set_hardlink(entry, raw.linkTarget.constData());
        else if (raw.type == AE_IFLNK)
            archive_entry_set_symlink(entry, raw.linkTarget.constData());
        // The size comes from content alone, so links, folders, pipes and devices carry size zero
        // and no data is written for them.
        archive_entry_set_size(entry, raw.content.size());
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        if (!raw.content.isEmpty())
            archive_write_data(a, raw.content.constData(), size_t(raw.content.size()));
        archive_entry_free(entry);
    }
    // Closing flushes the final blocks through appendBytes; only then is the array a complete
    // archive.
    archive_write_close(a);
    archive_write_free(a);
    return bytes;
}

class AttachmentVolumeTest : public ::testing::Test
{
protected:
    // Every test starts with an empty source folder and an empty target nested in parent; the root
    // is removed with the fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("source")));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("parent/target")));
    }

    QString source(const QString &name = QString()) const { return path(QStringLiteral("source"), name); }
    QString parent() const { return m_root.filePath(QStringLiteral("parent")); }
    QString target(const QString &name = QString()) const
    {
        return path(QStringLiteral("parent/target"), name);
    }

    QTemporaryDir m_root;

private:
    QString path(const QString &folder, const QString &name) const
    {
        return name.isEmpty() ? m_root.filePath(folder) : m_root.filePath(folder + QLatin1Char('/') + name);
    }
};

// Packs five files whose names and contents exercise non-ASCII text, blanks, a leading dot, an
// empty body and zero bytes, then compares each unpacked file byte for byte.
TEST_F(AttachmentVolumeTest, roundTripKeepsEveryFileByteForByte)
{
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("Grüße.pdf"), binaryContent(200'000)}, // more than one copy buffer
        {QStringLiteral("empty.txt"), QByteArray()},
        {QStringLiteral(".hidden"), QByteArrayLiteral("dot file")},
        {QStringLiteral("Notes with blanks.txt"), QByteArrayLiteral("line 1\r\nline 2\n")},
        {QStringLiteral("日本語.txt"), QByteArray("\0\1\2\3", 4)},
    };
    for (const auto &[name, content] : files)
        writeFile(source(name), content);
    // Neither of these belongs in a volume.
    ASSERT_TRUE(QDir(source()).mkdir(QStringLiteral("subfolder")));
    writeFile(source(QStringLiteral("subfolder/inner.txt")), "inner");
    // link.txt points at a real file in the folder, yet it must still stay out of the volume, as
    // the target listing below shows.
    ASSERT_TRUE(QFile::link(source(QStringLiteral("empty.txt")), source(QStringLiteral("link.txt"))));

    QByteArray volume;
    QString error;
    ASSERT_TRUE(packFolder(source(), volume, &error)) << error.toStdString();
    ASSERT_NE(volume, kEmptyVolume);

    QByteArray again;
    // A second pack of unchanged files must give identical bytes, so the volume depends only on
    // the files.
    ASSERT_TRUE(packFolder(source(), again, &error));
    EXPECT_EQ(again, volume) << "the same files give the same bytes";

    UnpackReport report;
    ASSERT_TRUE(unpackVolume(volume, target(), report, &error)) << error.toStdString();
    EXPECT_TRUE(report.refused.isEmpty());
    QStringList names;
    for (const auto &[name, content] : files) {
        names << name;
        EXPECT_EQ(readFile(target(name)), content) << name.toStdString();
    }
    // Sorting by UTF-16 code units gives .hidden, Grüße.pdf, Notes with blanks.txt, empty.txt,
    // 日本語.txt, since '.' < 'G' < 'N' < 'e' < '日'; report.extracted must list exactly this order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(report.extracted, names) << "packed in name order";
    // The target holds exactly the five files: no subfolder, no inner.txt and no link.txt.
    QStringList onDisk = entriesOf(target());
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, names);
}

// A subfolder and a symbolic link are not plain files, so packing succeeds and overwrites the
// stale bytes with "None".
TEST_F(AttachmentVolumeTest, folderWithoutFilesIsNone)
{
    ASSERT_TRUE(QDir(source()).mkdir(QStringLiteral("only-a-folder")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), source(QStringLiteral("only-a-link"))));
    QByteArray volume = "stale";
    QString error;
    ASSERT_TRUE(packFolder(source(), volume, &error)) << error.toStdString();
    EXPECT_EQ(volume, QByteArrayLiteral("None"));

    // Both kEmptyVolume and an empty array must unpack as nothing: success, a report cleared of
    // its stale name, and an untouched target.
    for (const QByteArray &nothing : {kEmptyVolume, QByteArray()}) {
        UnpackReport report;
        report.extracted << QStringLiteral("stale");
        EXPECT_TRUE(unpackVolume(nothing, target(), report, &error));
        EXPECT_TRUE(report.extracted.isEmpty());
        EXPECT_TRUE(report.refused.isEmpty());
        EXPECT_TRUE(entriesOf(target()).isEmpty());
    }
}

TEST_F(AttachmentVolumeTest, missingFoldersAreReported)
{
    QByteArray volume;
    QString error;
    EXPECT_FALSE(packFolder(source(QStringLiteral("absent")), volume, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("absent"))) << error.toStdString();

    writeFile(source(QStringLiteral("a.txt")), "a");
    ASSERT_TRUE(packFolder(source(), volume, &error));
    UnpackReport report;
    error.clear();
    EXPECT_FALSE(unpackVolume(volume, target(QStringLiteral("absent")), report, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(AttachmentVolumeTest, fileNameThatCouldNotBeUnpackedIsNotPacked)
{
    // A backslash is refused on unpacking, so packFolder rejects the whole folder and names the
    // offending file rather than produce a volume that could not be fully unpacked.
    writeFile(source(QStringLiteral("back\\slash.txt")), "x");
    QByteArray volume;
    QString error;
    EXPECT_FALSE(packFolder(source(), volume, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("back\\slash.txt"))) << error.toStdString();
}

TEST_F(AttachmentVolumeTest, existingFilesAndLinksInTheTargetAreNeverWrittenThrough)
{
    writeFile(source(QStringLiteral("taken.txt")), "from the volume");
    writeFile(source(QStringLiteral("victim.txt")), "from the volume");
    writeFile(source(QStringLiteral("fresh.txt")), "fresh");
    QByteArray volume;
    QString error;
    ASSERT_TRUE(packFolder(source(), volume, &error)) << error.toStdString();

    // taken.txt already exists as a file and victim.txt is made a link to parent/outside.txt,
    // which does not exist; both must be refused with a reason mentioning that the name exists,
    // while fresh.txt is extracted.
    writeFile(target(QStringLiteral("taken.txt")), "already here");
    // A link planted in the target must not carry the write outside it.
    const QString outside = parent() + QStringLiteral("/outside.txt");
    ASSERT_TRUE(QFile::link(outside, target(QStringLiteral("victim.txt"))));

    UnpackReport report;
    ASSERT_TRUE(unpackVolume(volume, target(), report, &error)) << error.toStdString();
    EXPECT_EQ(report.extracted, QStringList{QStringLiteral("fresh.txt")});
    ASSERT_EQ(report.refused.size(), 2);
    for (const RefusedEntry &refused : report.refused)
        EXPECT_TRUE(refused.reason.contains(QStringLiteral("exists"))) << refused.reason.toStdString();
    EXPECT_EQ(readFile(target(QStringLiteral("taken.txt"))), QByteArrayLiteral("already here"));
    // Writing through victim.txt would have created outside.txt next to the target, so its absence
    // shows the link was not followed.
    EXPECT_FALSE(QFileInfo::exists(outside));
}

// One good entry, ten hostile ones and a late good one: each hostile entry must be refused in
// archive order with a reason containing its fragment, and nothing may land outside the target.
TEST_F(AttachmentVolumeTest, hostileEntriesAreRefusedAndReportedTheGoodOneIsWritten)
{
    // The random suffix makes the absolute path unique per run, so the existence check below
    // cannot be met by a file already there.
    const QByteArray absolute =
        "/tmp/zelt-evil-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    struct Hostile
    {
        RawEntry entry;
        const char *reasonPart;
    };
    const QList<Hostile> hostile = {
        {{"../x", AE_IFREG, "escaped", {}, false}, "\"/\""},
        {{absolute, AE_IFREG, "escaped", {}, false}, "\"/\""},
        {{"..", AE_IFREG, "dots", {}, false}, "\"..\""},
        {{"back\\slash", AE_IFREG, "x", {}, false}, "\"\\\""},
        {{"bell\x07.txt", AE_IFREG, "x", {}, false}, "control"},
        {{"link-out", AE_IFLNK, {}, "/etc/passwd", false}, "symbolic link"},
        {{"hard", AE_IFREG, {}, "good.txt", true}, "hard link"},
        {{"subdir/", AE_IFDIR, {}, {}, false}, "folder"},
        {{"pipe", AE_IFIFO, {}, {}, false}, "pipe"},
        {{"tty", AE_IFCHR, {}, {}, false}, "device"},
    };
    // good.txt precedes the hostile entries, so the hard link names a file already extracted and
    // must still be refused.
    QList<RawEntry> entries{{"good.txt", AE_IFREG, "good", {}, false}};
    for (const Hostile &h : hostile)
        entries << h.entry;
    // A good entry after the hostile ones shows that reading goes on past them.
    entries << RawEntry{"late.txt", AE_IFREG, "late", {}, false};

    UnpackReport report;
    QString error;
    ASSERT_TRUE(unpackVolume(craftArchive(entries), target(), report, &error)) << error.toStdString();

    EXPECT_EQ(report.extracted, (QStringList{QStringLiteral("good.txt"), QStringLiteral("late.txt")}));
    EXPECT_EQ(readFile(target(QStringLiteral("good.txt"))), QByteArrayLiteral("good"));
    EXPECT_EQ(readFile(target(QStringLiteral("late.txt"))), QByteArrayLiteral("late"));
    QStringList onDisk = entriesOf(target());
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, (QStringList{QStringLiteral("good.txt"), QStringLiteral("late.txt")}));
    // parent must hold only target, so "../x" left no file beside it.
    EXPECT_EQ(entriesOf(parent()), QStringList{QStringLiteral("target")});
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(absolute)));

    ASSERT_EQ(report.refused.size(), hostile.size());
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        const RefusedEntry &refused = report.refused.at(i);
        const Hostile &expected = hostile.at(i);
        SCOPED_TRACE(expected.entry.name.toStdString());
        EXPECT_EQ(refused.name, QString::fromUtf8(expected.entry.name));
        EXPECT_TRUE(refused.reason.contains(QString::fromUtf8(expected.reasonPart)))
            << refused.reason.toStdString();
    }
}

// Every damaged or cut volume must fail with a message, report nothing extracted and leave the
// target empty, even though a complete first file precedes each cut.
TEST_F(AttachmentVolumeTest, damagedVolumesFailAndLeaveNothingBehind)
{
    // The a- and b- prefixes put the small complete file first in name order, ahead of the large
    // file the cuts land in.
    writeFile(source(QStringLiteral("a-first.txt")), "first file, complete before the cut");
    writeFile(source(QStringLiteral("b-large.bin")), binaryContent(150'000));
    QByteArray volume;
    QString error;
    ASSERT_TRUE(packFolder(source(), volume, &error)) << error.toStdString();

    QByteArray garbage(4096, Qt::Uninitialized);
    for (char &c : garbage)
        c = char(QRandomGenerator::global()->bounded(256));
    QByteArray badChecksum = volume;
    badChecksum[1024 + 148] = badChecksum[1024 + 148] == '1' ? '2' : '1'; // second header's checksum field

    // The plain text shares its first four bytes with the "None" written for a folder without
    // files and must not be taken for it; the one-byte-short cut finds the large file's bytes in
    // the volume and keeps all 150000 but the last.
    const std::pair<const char *, QByteArray> rows[] = {
        {"garbage", garbage},
        {"plain text", QByteArrayLiteral("None of your business")},
        {"cut inside the first header", volume.left(100)},
        {"cut inside the large file", volume.left(volume.size() / 2)},
        {"cut one byte short of the large file",
         volume.left(volume.indexOf(binaryContent(150'000)) + 149'999)},
        {"second header damaged", badChecksum},
    };
    for (const auto &[what, bytes] : rows) {
        SCOPED_TRACE(what);
        UnpackReport report;
        error.clear();
        EXPECT_FALSE(unpackVolume(bytes, target(), report, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(report.extracted.isEmpty());
        // The target is shared by all rows, so a file kept by one damaged volume would also fail
        // every later row.
        EXPECT_TRUE(entriesOf(target()).isEmpty()) << entriesOf(target()).join(u' ').toStdString();
    }
}

// An empty problem text means the name passes; dots and blanks are allowed as long as the name is
// not exactly "." or "..", and holds no slash, backslash, control character or invalid UTF-8.
TEST(VolumeNames, onlyPlainBaseNamesPass)
{
    const std::pair<QByteArray, bool> rows[] = {
        {"report.pdf", true},
        {"Grüße.pdf", true},
        {"..hidden", true},
        {"a..b", true},
        {"...", true},
        {" blank at both ends ", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"dir/", false},
        {"a\\b", false},
        {QByteArray("a\0b", 3), false},
        {"tab\there", false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},   // NEL, a C1 control character
        {"cut\xc3", false},      // an incomplete UTF-8 sequence
        {"over\xc0\xaf", false}, // an overlong "/"
    };
    for (const auto &[name, passes] : rows) {
        const QString problem = volumeNameProblem(name);
        EXPECT_EQ(problem.isEmpty(), passes) << name.toStdString() << ": " << problem.toStdString();
    }
}

} // namespace
} // namespace zelt::platform
