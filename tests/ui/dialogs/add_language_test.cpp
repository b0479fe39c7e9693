/*
 * Tests for the add-language dialog: the save and task buttons enable only once all eleven fields
 * hold text, and each field's context menu offers its own set of command tags. Saving writes one
 * Languages row and adds the label to the main window's language lists. Missing confirmation links
 * are appended only after a two-button question is answered, and labels are checked for format and
 * for case-insensitive duplicates. Tasks refuse to run when offline, when there are no links, or
 * when configuration is missing. Each test opens the dialog through the fixture helpers, fills it
 * with `fill`, and then calls `save` or a task.
 */
#include "dialogs_fixture.h"

#include "app/app.h"
#include "mail/command_tags.h"
#include "platform/network_status.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/mail_tasks.h"
#include "ui/dialogs/wadd_language.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using zelt::test::comboRows;
using zelt::test::settle;
using zelt::ui::ListBox;

namespace {

// Both arrays are index-aligned by mail: 0 opt-in confirmation, 1 welcome, 2 opt-out confirmation,
// 3 goodbye, 4 error notification. With the label field they make the eleven fields that gate
// saving.
const char *const kSubjects[] = {"TFRecordOptInConfirmationSubject", "TFRecordWelcomeSubject",
                                 "TFRecordOptOutConfirmationSubject", "TFRecordGoodbyeSubject",
                                 "TFRecordErrorNotificationSubject"};
const char *const kBodies[] = {"TARecordOptInConfirmationBody", "TARecordWelcomeBody",
                               "TARecordOptOutConfirmationBody", "TARecordGoodbyeBody",
                               "TARecordErrorNotificationBody"};

class AddLanguage : public zelt::test::DialogsTest
{
protected:
    WAddLanguage &dialog() { return WAddLanguage::open(); }
    // Controls are found by object name, so a renamed widget in the dialog makes these lookups
    // fail.
    QLineEdit *field(WAddLanguage &w, const char *name) { return w.control<QLineEdit>(QString::fromLatin1(name)); }
    QPlainTextEdit *area(WAddLanguage &w, const char *name)
    {
        return w.control<QPlainTextEdit>(QString::fromLatin1(name));
    }
    // Label, subjects and the empty bodies filled.
    void fill(WAddLanguage &w, const QString &label)
    {
        field(w, "TFRecordLabel")->setText(label);
        for (const char *subject : kSubjects)
            field(w, subject)->setText(QStringLiteral("Subject of ") + QLatin1String(subject));
        // Only bodies 1, 3 and 4 are set because bodies 0 and 2 already start with their
        // confirmation-link tags (checked at the top of the first test). After this call all
        // eleven fields are non-empty.
        for (const char *body : {kBodies[1], kBodies[3], kBodies[4]})
            area(w, body)->setPlainText(u"Body"_s);
    }
    void save(WAddLanguage &w) { QTest::mouseClick(w.control<QWidget>(u"BBAddRecord"_s), Qt::LeftButton); }
    // Counts the rows in the languages database, so a test can tell whether a save actually wrote
    // a row or stopped at a question or a status message.
    qint64 languages() { return App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages"_s); }
};

TEST_F(AddLanguage, IsReadyOnlyWithAllElevenFieldsAndSwitchesTasksWithSave)
{
    WAddLanguage &w = dialog();
    // An empty problem list means every control the dialog builds was created and named as
    // expected; the joined problems are printed on failure.
    EXPECT_TRUE(w.buildProblems().isEmpty()) << w.buildProblems().join(u"; "_s).toStdString();
    EXPECT_EQ(area(w, kBodies[0])->toPlainText(), u"<.OptInConfirmationLink>"_s);
    EXPECT_EQ(area(w, kBodies[2])->toPlainText(), u"<.OptOutConfirmationLink>"_s);
    // The mail tab panel starts on page 0, the opt-in mail.
    EXPECT_EQ(w.control<zelt::ui::TabPanel>(u"TPSystemMails"_s)->value(), 0);
    auto *save = w.control<QWidget>(u"BBAddRecord"_s);
    auto *tasks = w.control<QWidget>(u"BBTasks"_s);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(tasks->isEnabled());
    EXPECT_FALSE(w.FlagUnsavedModifications());
    fill(w, u"Dutch"_s);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(tasks->isEnabled());
    // Two representative fields are emptied one at a time and then restored, so each iteration
    // starts again from a complete form.
    for (const char *name : {"TFRecordLabel", kSubjects[4]}) {
        const QString kept = field(w, name)->text();
        field(w, name)->clear();
        EXPECT_FALSE(save->isEnabled()) << name;
        EXPECT_FALSE(tasks->isEnabled()) << name;
        field(w, name)->setText(kept);
    }
    // Emptying the prefilled opt-in body also blocks saving, so its default tag counts as required
    // content rather than a placeholder.
    area(w, kBodies[0])->clear();
    EXPECT_FALSE(save->isEnabled());
    // Growing the window widens the panel and its fields; the label field stays.
    w.resize(1100, w.height() + 50);
    QApplication::processEvents();
    EXPECT_EQ(w.control<QWidget>(u"TFRecordLabel"_s)->width(), 420);
    EXPECT_EQ(w.control<QWidget>(u"TPSystemMails"_s)->width(), 1060);
    EXPECT_EQ(w.control<QWidget>(QString::fromLatin1(kSubjects[0]))->width(), 1040);
    EXPECT_EQ(w.control<QWidget>(u"TARecordWelcomeBody"_s)->height(), 223);
}

TEST_F(AddLanguage, CommandTagMenusOfferWhatEachMailCanUse)
{
    WAddLanguage &w = dialog();
    const QStringList tags = GlobalGUI::GetCommandTags();
    // Tag numbers are 1-based: for example, {24, 25} picks tags.at(23) and tags.at(24).
    const auto numbers = [&](std::initializer_list<int> list) {
        QStringList entries;
        for (int n : list)
            entries.append(tags.at(n - 1));
        return entries;
    };
    const QStringList first21 = tags.mid(0, 21);
    // Every subject gets the first 21 tags, and each confirmation or welcome body adds its own
    // pair (welcome 22–23, opt-in 24–25, opt-out 26–27). The error-notification mail gets tags 1,
    // 14 to 21, and 28 in both its subject and its body.
    const std::pair<const char *, QStringList> cases[] = {
        {kSubjects[0], first21},
        {kBodies[0], first21 + numbers({24, 25})},
        {kSubjects[1], first21},
        {kBodies[1], first21 + numbers({22, 23})},
        {kSubjects[2], first21},
        {kBodies[2], first21 + numbers({26, 27})},
        {kSubjects[3], first21},
        {kBodies[3], first21},
        {kSubjects[4], numbers({1, 14, 15, 16, 17, 18, 19, 20, 21, 28})},
        {kBodies[4], numbers({1, 14, 15, 16, 17, 18, 19, 20, 21, 28})},
    };
    for (const auto &[name, entries] : cases)
        EXPECT_EQ(zelt::ui::commandTagMenuEntries(w.control<QWidget>(QString::fromLatin1(name))), entries)
            << name;

    // A chosen tag replaces the selection, as typing does.
    auto *subject = w.control<zelt::ui::TextField>(QString::fromLatin1(kSubjects[1]));
    subject->setText(u"Hello NAME!"_s);
    // Start 6, length 4 selects "NAME" in "Hello NAME!".
    subject->setSelection(6, 4);
    QMenu menu;
    subject->constructContextualMenu(&menu, 0, 0);
    // The welcome subject's menu holds exactly the first 21 tags, so the action at index 2 is the
    // third tag.
    EXPECT_EQ(menu.actions().size(), 21);
    subject->contextualMenuAction(menu.actions().at(2));
    EXPECT_EQ(subject->text(), u"Hello <.FirstName>!"_s);
    // Inserting a tag through the menu marks the dialog as modified, just as typing does.
    EXPECT_TRUE(w.FlagUnsavedModifications());
}

TEST_F(AddLanguage, AddsTheLanguageWhereItIsOffered)
{
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    openMain();
    WAddLanguage &w = dialog();
    fill(w, u"French"_s);
    area(w, kBodies[1])->setPlainText(u"Welcome\nto the list"_s);
    save(w);
    settle();
    // A successful save closes the dialog once events settle, so no current instance remains.
    EXPECT_EQ(WAddLanguage::current(), nullptr);
    zelt::sql::RecordSet row = App::DBMailingLanguages().select(u"SELECT * FROM Languages WHERE Label = 'French'"_s);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.field(u"OptInMessageBody"_s), u"<.OptInConfirmationLink>"_s);
    EXPECT_EQ(row.field(u"OptOutMessageBody"_s), u"<.OptOutConfirmationLink>"_s);
    EXPECT_EQ(row.field(u"WelcomeMessageBody"_s), u"Welcome\nto the list"_s);
    EXPECT_EQ(row.field(u"ErrorNotificationSubject"_s), u"Subject of TFRecordErrorNotificationSubject"_s);
    // A language added here is never marked as default; only the English row added above was given
    // that flag.
    EXPECT_TRUE(row.field(u"DefaultLanguage"_s).isEmpty());
    // A fresh row has the same addition and update date.
    EXPECT_EQ(row.field(u"AdditionDate"_s), row.field(u"UpdateDate"_s));

    // The languages page lists the label alone at its sorted place.
    auto *page = mainControl<ListBox>("Tab6LBRecords");
    QStringList shown;
    for (int r = 0; r < page->model()->rowCount(); ++r)
        shown.append(page->model()->index(r, 0).data().toString());
    // English, French and German sort so that French lands at index 1.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(1), u"French"_s);
    auto *mailing = mainControl<QComboBox>("Tab2PMMailingLanguage");
    EXPECT_TRUE(comboRows(mailing).contains(u"French"_s));
    // The mailing combo on tab 2 gains the new entry without selecting anything.
    EXPECT_EQ(mailing->currentIndex(), -1);
    EXPECT_TRUE(comboRows(mainControl<QComboBox>("Tab3PMRecordLanguage")).contains(u"French"_s));
    EXPECT_TRUE(comboRows(mainControl<QComboBox>("Tab8PMMailingLanguage")).contains(u"French"_s));
}

TEST_F(AddLanguage, AppendsMissingConfirmationLinksAndAsksOnce)
{
    WAddLanguage &w = dialog();
    fill(w, u"Dutch"_s);
    area(w, kBodies[0])->setPlainText(u"Please confirm"_s);
    area(w, kBodies[2])->setPlainText(u"Please confirm the removal"_s);
    {
        // The next modal gets its BBAction2 button clicked, and `seen()` reports which dialog
        // appeared. The block scope ends the arrangement before the later saves.
        auto answer = zelt::test::clickInNextModal(u"BBAction2"_s);
        save(w);
        EXPECT_EQ(answer->seen(), u"WGenericTwoButtonDialogue"_s);
    }
    // Answering with BBAction2 stores nothing but appends the tags. For example, "Please confirm"
    // becomes "Please confirm\n\n<.OptInConfirmationLink>\n".
    EXPECT_EQ(languages(), 0);
    EXPECT_EQ(area(w, kBodies[0])->toPlainText(), u"Please confirm\n\n<.OptInConfirmationLink>\n"_s);
    EXPECT_EQ(area(w, kBodies[2])->toPlainText(), u"Please confirm the removal\n\n<.OptOutConfirmationLink>\n"_s);
    EXPECT_TRUE(w.control<QLabel>(u"STStatus"_s)->text().isEmpty());
    EXPECT_TRUE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
    // Saved again: the tags are there, no question.
    save(w);
    EXPECT_EQ(languages(), 1);
    EXPECT_EQ(App::DBMailingLanguages().select(u"SELECT OptInMessageBody FROM Languages"_s).field(u"OptInMessageBody"_s),
              u"Please confirm\n\n<.OptInConfirmationLink>\n"_s);
}

TEST_F(AddLanguage, ATagWithAnyCharacterForItsPointCountsAndTheLabelIsCheckedAfterTheNotice)
{
    addLanguage(u"English"_s);
    WAddLanguage &w = dialog();
    fill(w, u"Bad Label"_s);
    // Any character in place of the dot, with the name in upper case, is still recognised as the
    // opt-in tag, so this body is left unchanged below. Only the opt-out body lacks its tag.
    area(w, kBodies[0])->setPlainText(u"<xOPTINCONFIRMATIONLINK>"_s);
    area(w, kBodies[2])->setPlainText(u"nothing"_s);
    {
        auto answer = zelt::test::clickInNextModal(u"BBAction1"_s);
        save(w);
        EXPECT_EQ(answer->seen(), u"WGenericTwoButtonDialogue"_s);
    }
    EXPECT_EQ(area(w, kBodies[0])->toPlainText(), u"<xOPTINCONFIRMATIONLINK>"_s);
    // After the notice is answered with BBAction1, the label is validated, and "Bad Label" is
    // rejected for its format before anything is stored.
    EXPECT_EQ(w.control<QLabel>(u"STStatus"_s)->text(), SayProject::StatusKeyFieldInvalidFormat());
    // A label is taken whatever its letter case.
    for (const QString &taken : {u"English"_s, u"english"_s, u"ENGLISH"_s}) {
        field(w, "TFRecordLabel")->setText(taken);
        save(w);
        EXPECT_EQ(w.control<QLabel>(u"STStatus"_s)->text(), WAddLanguage::SayStatusExistingRecord())
            << taken.toStdString();
    }
    // Only the English row from setup exists; none of the rejected attempts wrote a row.
    EXPECT_EQ(languages(), 1);
}

TEST_F(AddLanguage, AProfilesPageWithUnsavedEditsKeepsThemAndGetsTheNewLanguage)
{
    addLanguage(u"English"_s);
    addList(u"News"_s);
    openMain();
    auto *email = mainControl<QLineEdit>("Tab3TFRecordEMail");
    auto *language = mainControl<QComboBox>("Tab3PMRecordLanguage");
    email->setEnabled(true);
    email->setText(u"editing@example.com"_s);
    language->setCurrentIndex(0);
    // Flagging unsaved profile edits makes the language save refresh that page's language list
    // without reloading it, which would discard the typed address.
    main->DBStatus().set(u"UnsavedActionsTabUserProfiles"_s, true);
    WAddLanguage &w = dialog();
    fill(w, u"Welsh"_s);
    save(w);
    EXPECT_EQ(email->text(), u"editing@example.com"_s);
    EXPECT_EQ(comboRows(language), (QStringList{u"English"_s, u"Welsh"_s}));
    // The existing selection survives the refill, and the new label is appended in sorted order.
    EXPECT_EQ(language->currentText(), u"English"_s);
}

TEST(LinkSearch, FindsLinksByPatternUpToTheNextWhitespace)
{
    // A link counts only when whitespace follows it, so one at the very end of the text is missed.
    // Results are grouped by pattern, with http matches listed before https ones, regardless of
    // their order in the text. A www link at the start of the text is not found, and the scheme
    // match ignores letter case.
    const std::pair<QString, QStringList> cases[] = {
        {u"see http://a.example/x and https://b.example/y\n"_s, {u"http://a.example/x"_s, u"https://b.example/y"_s}},
        // By pattern, whatever their order in the text; twice written, twice listed.
        {u"https://s.example/ then http://p.example/ http://p.example/ "_s,
         {u"http://p.example/"_s, u"http://p.example/"_s, u"https://s.example/"_s}},
        {u"at the end http://end.example"_s, {}},
        {u"www.start.example is missed, not www.mid.example here"_s, {u"www.mid.example"_s}},
        // Two of the third kind one blank apart: the blank belongs to the first match.
        {u"x www.one.example www.two.example "_s, {u"www.one.example"_s}},
        {u"HTTP://UPPER.example/\t"_s, {u"HTTP://UPPER.example/"_s}},
        {u"no links here"_s, {}},
    };
    for (const auto &[body, links] : cases)
        EXPECT_EQ(zelt::ui::collectLinks(body), links) << body.toStdString();
}

TEST_F(AddLanguage, TasksRefuseWithoutNetworkLinksOrConfiguration)
{
    QStringList handedOver;
    // Replaces the link-validation window with a recorder, so the test sees exactly which links
    // would be handed over.
    App::SetWindowTextsOpener(u"WValidateLinks"_s, [&](const QStringList &links) { handedOver = links; });
    WAddLanguage &w = dialog();
    fill(w, u"Dutch"_s);
    // Page 1 is the welcome mail, so only the welcome body is searched for links.
    w.control<zelt::ui::TabPanel>(u"TPSystemMails"_s)->setValue(1);
    auto *tasks = w.control<zelt::ui::MenuButton>(u"BBTasks"_s);
    // Selects the task row and emits the signal a user's choice would emit, with the given modal
    // button clicked. It checks that the menu stays enabled afterwards and returns the class name
    // of the modal that appeared.
    const auto run = [&](int task, const QString &answer) {
        auto next = zelt::test::clickInNextModal(answer);
        tasks->setMenuValue(task);
        emit tasks->rowChosen(task);
        EXPECT_TRUE(tasks->isEnabled());
        return next->seen();
    };
    {
        // The override holds only inside this block; from the next declaration on, the network
        // reads as online until the test ends.
        const zelt::platform::ScopedNetworkStatusOverride offline(false);
        EXPECT_EQ(run(0, u"BBAction"_s), u"WGenericOneButtonDialogue"_s);
    }
    const zelt::platform::ScopedNetworkStatusOverride online(true);
    // Online but with no links in the shown body, the task still refuses with a one-button notice
    // and hands nothing over.
    EXPECT_EQ(run(0, u"BBAction"_s), u"WGenericOneButtonDialogue"_s);
    EXPECT_TRUE(handedOver.isEmpty());
    // Only the shown page's body is searched.
    area(w, kBodies[0])->setPlainText(u"http://optin.example/ "_s);
    area(w, kBodies[1])->setPlainText(u"http://welcome.example/ "_s);
    run(0, u"BBAction"_s);
    EXPECT_EQ(handedOver, QStringList{u"http://welcome.example/"_s});
    // The preview asks for the configuration first.
    App::ConfigDetails().set(u"SMTPUserName"_s, QString());
    EXPECT_EQ(run(1, u"BBCancel"_s), u"WFeatureRequiresConfiguration"_s);
}

} // namespace
