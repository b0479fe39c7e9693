// The record lists and forms of the profiles, lists and languages pages on the real main window over
// real encrypted files: clicks and keys in the lists load records (asking over unsaved edits), the
// status sign judges the form and offers Save and Reload, Reload asks before it reads again.

#include "record_form_fixture.h"

#include "app/app.h"
#include "platform/app_state.h"
#include "platform/shared_dictionary.h"
#include "ui/main/record_load.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zelt::ui::ListBox;

namespace {

using namespace zelt::test;

const QColor kBlue(22, 62, 255);
const QColor kRed(255, 0, 0);

class RecordPagePattern : public RecordFormWindow
{
protected:
    void openOn(int page)
    {
        open();
        window->TPContents()->setValue(page);
        QApplication::processEvents();
    }
    void clickRow(const char *list, int row)
    {
        auto *records = control<ListBox>(list);
        const QRect cell = records->visualRect(records->model()->index(row, 0));
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void type(const char *name, const QString &text)
    {
        QWidget *field = control(name);
        field->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->clear();
        else if (auto *area = qobject_cast<QPlainTextEdit *>(field))
            area->clear();
        QTest::keyClicks(field, text);
    }
    QColor statusColor(const char *name) const
    {
        return control<QLabel>(name)->palette().color(QPalette::WindowText);
    }
    QColor signFill(const char *name) const { return control(name)->property("signFill").value<QColor>(); }
    static void addProfiles(const QStringList &emails)
    {
        for (const QString &email : emails)
            addProfile({.email = email});
    }
};

// The sign's five states on the profiles page, first that holds wins, with the status line and the
// two buttons it sets.
TEST_F(RecordPagePattern, theProfileSignJudgesTheFormInItsFiveStates)
{
    addLanguage(u"English"_s);
    openOn(2);
    EXPECT_EQ(text("Tab3STStatus"), u"There are no records available."_s);
    EXPECT_EQ(statusColor("Tab3STStatus"), kBlue);
    EXPECT_EQ(signFill("Tab3CSignForm"), QColor(120, 152, 255));
    window.reset();

    addProfiles({u"a@x.org"_s, u"b@x.org"_s});
    openOn(2);
    EXPECT_EQ(text("Tab3STStatus"),
              u"Browse and search records or select an item from the list for editing."_s);
    EXPECT_FALSE(enabled("Tab3BBUpdateRecord"));

    clickRow("Tab3LBRecords", 0);
    EXPECT_EQ(text("Tab3TFRecordEMail"), u"a@x.org"_s);
    EXPECT_EQ(text("Tab3STStatus"), QString());
    EXPECT_FALSE(enabled("Tab3BBUpdateRecord"));
    EXPECT_EQ(window->DBStatus().integer(u"SelectedEntryTabUserProfiles"_s), 0);

    type("Tab3TFRecordFirstName", u"Ann"_s);
    EXPECT_EQ(signFill("Tab3CSignForm"), QColor(178, 243, 226));
    EXPECT_TRUE(enabled("Tab3BBUpdateRecord"));
    EXPECT_TRUE(enabled("Tab3BBResetRecord"));

    type("Tab3TFRecordEMail", QString());
    EXPECT_EQ(signFill("Tab3CSignForm"), QColor(255, 112, 112));
    EXPECT_EQ(text("Tab3STStatus"), u"Mandatory field - please ensure to provide this information."_s);
    EXPECT_EQ(statusColor("Tab3STStatus"), kRed);
    EXPECT_FALSE(enabled("Tab3BBUpdateRecord"));
    EXPECT_FALSE(enabled("Tab3BBResetRecord"));

    // Blanks count as filled for the sign; no language chosen does not.
    type("Tab3TFRecordEMail", u"  "_s);
    EXPECT_TRUE(enabled("Tab3BBUpdateRecord"));
    control<QComboBox>("Tab3PMRecordLanguage")->setCurrentIndex(-1);
    EXPECT_FALSE(enabled("Tab3BBUpdateRecord"));
}

// A click loads at once without edits; over edits it asks, Cancel consumes the click and keeps the
// form, going on loads the clicked row.
TEST_F(RecordPagePattern, aClickOverUnsavedEditsAsksBeforeItLoads)
{
    addLanguage(u"English"_s);
    addProfiles({u"a@x.org"_s, u"b@x.org"_s});
    openOn(2);
    clickRow("Tab3LBRecords", 0);
    type("Tab3TFRecordFirstName", u"Edited"_s);

    {
        Answers answers({u"BBAction2"_s});
        clickRow("Tab3LBRecords", 1);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to load the selected record ?"_s});
    }
    EXPECT_EQ(text("Tab3TFRecordFirstName"), u"Edited"_s);
    EXPECT_EQ(control<ListBox>("Tab3LBRecords")->selectedRow(), 0);
    EXPECT_TRUE(unsaved("TabUserProfiles"));

    {
        Answers answers({u"BBAction1"_s});
        clickRow("Tab3LBRecords", 1);
        EXPECT_EQ(answers.asked().size(), 1);
    }
    EXPECT_EQ(text("Tab3TFRecordEMail"), u"b@x.org"_s);
    EXPECT_EQ(control<ListBox>("Tab3LBRecords")->selectedRow(), 1);
    EXPECT_FALSE(unsaved("TabUserProfiles"));
    EXPECT_FALSE(enabled("Tab3BBUpdateRecord"));
}

// An arrow key loads the row then selected; the delete keys ask the load question first, then the
// deletion's own question.
TEST_F(RecordPagePattern, keysLoadTheSelectedRowOrDeleteAfterTheLoadQuestion)
{
    addLanguage(u"English"_s);
    addProfiles({u"a@x.org"_s, u"b@x.org"_s});
    openOn(2);
    auto *list = control<ListBox>("Tab3LBRecords");
    clickRow("Tab3LBRecords", 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(text("Tab3TFRecordEMail"), list->records()->text(list->modelRow(1), 1));
    EXPECT_EQ(window->DBStatus().integer(u"SelectedEntryTabUserProfiles"_s), 1);

    type("Tab3TFRecordLastName", u"Z"_s);
    list->setFocus();
    {
        Answers answers({u"BBAction1"_s, u"BBAction2"_s});
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_EQ(answers.asked().size(), 2);
        EXPECT_EQ(answers.asked().first(), u"Do you want to load the selected record ?"_s);
    }
    EXPECT_EQ(list->model()->rowCount(), 2);
    {
        Answers answers({u"BBAction2"_s});
        QTest::keyClick(list, Qt::Key_Backspace);
        EXPECT_EQ(answers.asked().size(), 1);
    }
    EXPECT_EQ(list->model()->rowCount(), 2);
}

// Save through the sign's offer ends blue with its text; Reload always asks and on yes brings back
// what is stored.
TEST_F(RecordPagePattern, saveAndReloadFollowTheSign)
{
    addLanguage(u"English"_s);
    addProfiles({u"a@x.org"_s});
    openOn(2);
    clickRow("Tab3LBRecords", 0);
    type("Tab3TFRecordFirstName", u"Ann"_s);
    QTest::mouseClick(control<QAbstractButton>("Tab3BBUpdateRecord"), Qt::LeftButton);
    EXPECT_EQ(text("Tab3STStatus"), u"Record successfully updated."_s);
    EXPECT_EQ(statusColor("Tab3STStatus"), kBlue);
    EXPECT_FALSE(enabled("Tab3BBUpdateRecord"));
    EXPECT_TRUE(control<ListBox>("Tab3LBRecords")->records()->text(0, 2).startsWith(u"Ann"_s));

    type("Tab3TFRecordFirstName", u"Bob"_s);
    {
        Answers answers({u"BBAction2"_s});
        QTest::mouseClick(control<QAbstractButton>("Tab3BBResetRecord"), Qt::LeftButton);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to reload the record ?"_s});
    }
    EXPECT_EQ(text("Tab3TFRecordFirstName"), u"Bob"_s);
    {
        Answers answers({u"BBAction1"_s});
        QTest::mouseClick(control<QAbstractButton>("Tab3BBResetRecord"), Qt::LeftButton);
    }
    EXPECT_EQ(text("Tab3TFRecordFirstName"), u"Ann"_s);
    EXPECT_FALSE(unsaved("TabUserProfiles"));
    EXPECT_FALSE(enabled("Tab3BBResetRecord"));
}

// The lists and languages pages follow the same pattern with their own values: the list's label alone
// is required, a language needs its label and all ten mail fields; a language row's key is its tag.
TEST_F(RecordPagePattern, listsAndLanguagesUseThePatternWithTheirOwnValues)
{
    addList(u"News"_s);
    addList(u"Sport"_s);
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    openOn(3);
    clickRow("Tab4LBRecords", 1);
    EXPECT_EQ(text("Tab4TFRecordLabel"), u"Sport"_s);
    type("Tab4TAListDescription", QString());
    EXPECT_TRUE(enabled("Tab4BBUpdateRecord"));
    type("Tab4TFRecordLabel", QString());
    EXPECT_EQ(text("Tab4STStatus"), u"Mandatory field - please ensure to provide this information."_s);
    EXPECT_FALSE(enabled("Tab4BBUpdateRecord"));

    window->TPContents()->setValue(5);
    QApplication::processEvents();
    clickRow("Tab6LBRecords", 0);
    EXPECT_EQ(text("Tab6TFRecordLabel"), u"English"_s);
    type("Tab6TFRecordWelcomeSubject", u"Hello"_s);
    EXPECT_FALSE(enabled("Tab6BBUpdateRecord")) << "the other nine mail fields are empty";
    for (const char *name : {"Tab6TFRecordOptInConfirmationSubject", "Tab6TARecordOptInConfirmationBody",
                             "Tab6TARecordWelcomeBody", "Tab6TFRecordOptOutConfirmationSubject",
                             "Tab6TARecordOptOutConfirmationBody", "Tab6TFRecordGoodbyeSubject",
                             "Tab6TARecordGoodbyeBody", "Tab6TFRecordErrorNotificationSubject",
                             "Tab6TARecordErrorNotificationBody"})
        type(name, u"x"_s);
    EXPECT_TRUE(enabled("Tab6BBUpdateRecord"));
}

// A configured custom-field name becomes its caption when the window opens; an empty one keeps the
// default.
TEST_F(RecordPagePattern, configuredCustomFieldNamesBecomeCaptions)
{
    App::ConfigDetails().set(u"UsersCustomField2"_s, u"Birthday"_s);
    App::ConfigDetails().set(u"UsersCustomField3"_s, QString());
    openOn(2);
    EXPECT_EQ(text("Tab3STRecordCustom2"), u"Birthday"_s);
    EXPECT_EQ(text("Tab3STRecordCustom3"), u"Custom field 3"_s);
    App::ConfigDetails().remove(u"UsersCustomField2"_s);
    App::ConfigDetails().remove(u"UsersCustomField3"_s);
}

} // namespace
