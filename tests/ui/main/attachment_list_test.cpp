// The shared attachment list on the mailing page's list and staging folder: "+" with its questions and
// refusals, "-", and a template's attachments taking the place of the staged ones, on the real main
// window over real files.

#include "record_form_fixture.h"

#include "modal_answerer.h"
#include "ui/main/attachment_list.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace zelt::test {
namespace {

using Change = ui::AttachmentList::Change;

const QString kStaging = u"NewMailing/Attachments"_s;

class AttachmentListTest : public RecordFormWindow
{
protected:
    void SetUp() override
    {
        RecordFormWindow::SetUp();
        QDir(workspacePath(kStaging)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(workspacePath(kStaging)));
        open();
        list = control<ui::ListBox>("Tab2LBAttachments");
        attachments = std::make_unique<ui::AttachmentList>(list, workspacePath(kStaging), window.get());
    }
    void TearDown() override
    {
        ui::setAttachmentFileChooser({});
        attachments.reset();
        RecordFormWindow::TearDown();
    }
    QString source(const QString &name, const QByteArray &bytes)
    {
        QFile file(picked.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The list shows exactly the staged files.
    void expectInAgreement()
    {
        QStringList tags;
        for (int row = 0; row < list->records()->rowCount(); ++row)
            tags.append(list->records()->tag(row, 0).toString());
        tags.sort();
        EXPECT_EQ(tags, filesIn(kStaging));
    }
    QByteArray staged(const QString &name) const
    {
        QFile file(workspacePath(kStaging) + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir picked;
    ui::ListBox *list = nullptr;
    std::unique_ptr<ui::AttachmentList> attachments;
};

TEST_F(AttachmentListTest, addsThroughTheChooserAndReplacesANameOfOtherCaseOnlyWhenConfirmed)
{
    const QString first = source(u"Report.pdf"_s, QByteArray(1572864, 'a'));
    QString chosen = first;
    QWidget *chooserParent = nullptr;
    ui::setAttachmentFileChooser([&](QWidget *parent) {
        chooserParent = parent;
        return chosen;
    });
    EXPECT_EQ(attachments->add(), Change::Added);
    EXPECT_EQ(chooserParent, window.get());
    EXPECT_EQ(column(list, 0), QStringList{u"1.50 MB | Report.pdf"_s});
    EXPECT_EQ(list->records()->tag(0, 0).toString(), u"Report.pdf"_s);

    // A cancelled choice changes nothing and asks nothing.
    chosen.clear();
    EXPECT_EQ(attachments->add(), Change::None);

    // The same name in other letters: asked; "Cancel" keeps the staged file and its row.
    QTemporaryDir other;
    const QString second = other.filePath(u"report.PDF"_s);
    {
        QFile file(second);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3670016, 'b'));
    }
    {
        Answers answers({u"BBAction2"_s});
        EXPECT_EQ(attachments->addFile(second), Change::Kept);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to replace this file ?"_s});
    }
    EXPECT_EQ(filesIn(kStaging), QStringList{u"Report.pdf"_s});
    EXPECT_EQ(column(list, 0), QStringList{u"1.50 MB | Report.pdf"_s});

    // "Yes": the chosen file comes under its own name, its row rewritten with its size.
    {
        Answers answers({u"BBAction1"_s});
        EXPECT_EQ(attachments->addFile(second), Change::Replaced);
    }
    EXPECT_EQ(filesIn(kStaging), QStringList{u"report.PDF"_s});
    EXPECT_EQ(column(list, 0), QStringList{u"3.50 MB | report.PDF"_s});
    EXPECT_EQ(staged(u"report.PDF"_s), QByteArray(3670016, 'b'));

    // Choosing the staged file itself changes nothing and asks nothing.
    {
        Answers answers({});
        EXPECT_EQ(attachments->addFile(workspacePath(kStaging) + u"/report.PDF"_s), Change::None);
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    // Names beginning with "." or "_" are attachments like any other.
    EXPECT_EQ(attachments->addFile(source(u".hidden"_s, "h")), Change::Added);
    EXPECT_EQ(attachments->addFile(source(u"_under"_s, QByteArray(1000, 'u'))), Change::Added);
    EXPECT_EQ(column(list, 0),
              (QStringList{u"3.50 MB | report.PDF"_s, u"0.00 MB | .hidden"_s, u"0.00 MB | _under"_s}));
    expectInAgreement();
}

TEST_F(AttachmentListTest, refusesWhatCannotBeAttachedWithANoticeAndChangesNothing)
{
    EXPECT_EQ(attachments->addFile(source(u"kept.txt"_s, "kept")), Change::Added);
    QDir(picked.path()).mkdir(u"folder"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(picked.filePath(u"pipe"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(picked.filePath(u"pipe"_s), picked.filePath(u"to-pipe"_s)));
    ASSERT_TRUE(QFile::link(picked.filePath(u"nowhere"_s), picked.filePath(u"dangling"_s)));
    struct Case
    {
        QString path;
        QStringList buttons;
        Change change;
        QStringList asked;
    };
    const QString headline = u"Important information - please confirm !"_s;
    const Case cases[] = {
        {picked.filePath(u"folder"_s), {u"BBAction"_s}, Change::Refused, {headline}},
        {source(u"line\nbreak"_s, "x"), {u"BBAction"_s}, Change::Refused, {headline}},
        // Gone, or not an ordinary file (read, a pipe would block the window): a notice, never a read.
        {picked.filePath(u"vanished.txt"_s), {u"BBAction"_s}, Change::Refused, {headline}},
        {picked.filePath(u"dangling"_s), {u"BBAction"_s}, Change::Refused, {headline}},
        {picked.filePath(u"pipe"_s), {u"BBAction"_s}, Change::Refused, {headline}},
        {picked.filePath(u"to-pipe"_s), {u"BBAction"_s}, Change::Refused, {headline}},
        {u"/dev/null"_s, {u"BBAction"_s}, Change::Refused, {headline}},
        // A source whose reading fails: the replacement is confirmed, yet the former file stays and no
        // partial copy is left.
        {u"/proc/self/mem"_s, {u"BBAction1"_s, u"BBAction"_s}, Change::Refused,
         {u"Do you want to replace this file ?"_s, headline}},
    };
    putFile(kStaging, u"MEM"_s, "former");
    attachments->refill();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Answers answers(c.buttons);
        EXPECT_EQ(attachments->addFile(c.path), c.change);
        EXPECT_EQ(answers.asked(), c.asked);
        EXPECT_EQ(filesIn(kStaging), (QStringList{u"MEM"_s, u"kept.txt"_s}));
        EXPECT_EQ(staged(u"MEM"_s), QByteArray("former"));
        expectInAgreement();
    }
}

TEST_F(AttachmentListTest, aLinkIsAddedAsACopyOfTheFileItPointsTo)
{
    const QString target = source(u"target.bin"_s, "the content");
    ASSERT_TRUE(QFile::link(target, picked.filePath(u"shortcut.txt"_s)));
    EXPECT_EQ(attachments->addFile(picked.filePath(u"shortcut.txt"_s)), Change::Added);
    const QFileInfo staged(workspacePath(kStaging) + u"/shortcut.txt"_s);
    EXPECT_FALSE(staged.isSymLink());
    EXPECT_TRUE(staged.isFile());
    EXPECT_EQ(this->staged(u"shortcut.txt"_s), QByteArray("the content"));
    EXPECT_EQ(column(list, 0), QStringList{u"0.00 MB | shortcut.txt"_s});

    // A file that goes away after it was chosen: a notice, the list as it was.
    QFile::remove(target);
    Answers answers({u"BBAction"_s});
    EXPECT_EQ(attachments->addFile(picked.filePath(u"shortcut.txt"_s)), Change::Refused);
    EXPECT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(filesIn(kStaging), QStringList{u"shortcut.txt"_s});
    expectInAgreement();
}

TEST_F(AttachmentListTest, removesTheSelectedFileOnlyWhenConfirmed)
{
    attachments->addFile(source(u"a.txt"_s, "a"));
    attachments->addFile(source(u"b.txt"_s, "b"));
    EXPECT_FALSE(attachments->hasSelection());
    EXPECT_FALSE(attachments->removeSelected());

    list->setSelectedRow(1);
    EXPECT_TRUE(attachments->hasSelection());
    {
        Answers answers({u"BBAction2"_s});
        EXPECT_FALSE(attachments->removeSelected());
        EXPECT_EQ(answers.asked(), QStringList{u"Do you really want to delete this file ?"_s});
    }
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    {
        Answers answers({u"BBAction1"_s});
        EXPECT_TRUE(attachments->removeSelected());
    }
    EXPECT_EQ(filesIn(kStaging), QStringList{u"a.txt"_s});
    EXPECT_EQ(column(list, 0), QStringList{u"0.00 MB | a.txt"_s});
    EXPECT_FALSE(attachments->hasSelection());
}

TEST_F(AttachmentListTest, aTemplateReplacesTheAttachmentsOnlyWhenItsRowAndVolumeAreWhole)
{
    addTemplate(u"Offer"_s, u"Our offer"_s, volumeOf({u"price.pdf"_s, u"_notes"_s}));
    addTemplate(u"Damaged"_s, u"Broken"_s, QByteArray("not a volume at all, just bytes"));
    addTemplate(u"Plain"_s, u"Plain"_s);
    attachments->addFile(source(u"mine.txt"_s, "mine"));

    QString error;
    // A row that is gone and a damaged volume leave the attachments as they were.
    EXPECT_FALSE(attachments->loadTemplate(App::DBMailingTemplates(), u"Gone"_s, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(attachments->loadTemplate(App::DBMailingTemplates(), u"Damaged"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(filesIn(kStaging), QStringList{u"mine.txt"_s});
    expectInAgreement();

    // A label with a quote is looked up as it is.
    EXPECT_FALSE(attachments->loadTemplate(App::DBMailingTemplates(), u"x' OR '1'='1"_s, &error));
    EXPECT_EQ(filesIn(kStaging), QStringList{u"mine.txt"_s});

    const auto texts = attachments->loadTemplate(App::DBMailingTemplates(), u"Offer"_s, &error);
    ASSERT_TRUE(texts) << error.toStdString();
    EXPECT_EQ(texts->subject, u"Our offer"_s);
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"_notes"_s, u"price.pdf"_s}));
    EXPECT_EQ(staged(u"price.pdf"_s), QByteArray("price.pdf"));
    expectInAgreement();

    // A template without attachments empties them; no scratch folder is left behind.
    ASSERT_TRUE(attachments->loadTemplate(App::DBMailingTemplates(), u"Plain"_s, &error));
    EXPECT_TRUE(filesIn(kStaging).isEmpty());
    EXPECT_EQ(list->records()->rowCount(), 0);
    EXPECT_TRUE(QDir(platform::temporaryFolder()).entryList({u"Template*"_s}, QDir::Dirs).isEmpty());
}

} // namespace
} // namespace zelt::test
