/*
 * Drives each record picker sheet against the fixture's list and language tables. A NextModal
 * object is armed with a callback before the call that opens a sheet. The callback reads or sets
 * the sheet's controls and then leaves it, and the test checks what the picker call returned.
 * Proceed yields a value, which may be empty, and the ways in kCancels are checked to yield
 * std::nullopt. Sheets are opened both through zelt::ui::recordPickers() and through the sheet
 * class's ShowMe, so both entry points are exercised.
 */
#include "dialogs_fixture.h"

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"
#include "ui/dialogs/pickers.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using zelt::test::comboRows;
using zelt::test::NextModal;
using zelt::ui::ListBox;

namespace {

// Finds a descendant of sheet by object name; findChild searches recursively and returns nullptr
// when no widget of type T has that name.
template <typename T> T *in(QWidget *sheet, const QString &name)
{
    return sheet->findChild<T *>(name);
}

// BBAction1 acts as the sheet's Proceed button in every test here; click() emits the button's
// signals at once, so its effect is in place before the callback goes on.
void proceed(QWidget *sheet)
{
    in<QAbstractButton>(sheet, u"BBAction1"_s)->click();
}

// BBAction2 is the Cancel button, the first entry of kCancels.
void cancel(QWidget *sheet)
{
    in<QAbstractButton>(sheet, u"BBAction2"_s)->click();
}

// The ways of leaving a sheet that are not Proceed: they all read as cancelled.
const std::pair<const char *, void (*)(QWidget *)> kCancels[] = {
    {"Cancel", cancel},
    {"close box", [](QWidget *sheet) { sheet->close(); }},
    {"Escape",
     [](QWidget *sheet) {
         // sendEvent delivers the key press synchronously to the sheet itself, so the sheet has
         // handled Escape before the lambda returns.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(sheet, &escape);
     }},
};

class Pickers : public zelt::test::DialogsTest
{
protected:
    // Lists and languages are added out of alphabetical order, so the sorted rows the tests expect
    // (Arts, News, Tech and English, French, German) show the order the sheets present, not the
    // insertion order.
    void SetUp() override
    {
        DialogsTest::SetUp();
        for (const char *label : {"News", "Tech", "Arts"})
            addList(QString::fromLatin1(label));
        for (const char *label : {"English", "German", "French"})
            addLanguage(QString::fromLatin1(label));
    }
};

TEST_F(Pickers, ListsPickerReturnsTheSelectedLabelsInRowOrder)
{
    // Filled inside the sheet callback and checked only once the picker call has returned.
    QStringList shown;
    NextModal choose([&](QWidget *sheet) {
        auto *list = in<ListBox>(sheet, u"LBRecordLists"_s);
        for (int row = 0; row < list->model()->rowCount(); ++row)
            shown.append(list->model()->index(row, 0).data().toString());
        // Row 2 (Tech) is selected before row 0 (Arts); the expected result Arts, Tech shows the
        // answer is read top to bottom.
        for (int row : {2, 0})
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        proceed(sheet);
    });
    // The call waits in the sheet until the armed callback proceeds; nullptr is passed as the
    // parent.
    const std::optional<QStringList> chosen = zelt::ui::recordPickers()->userProfilesLists(nullptr);
    // seen() holds the name of the sheet the callback handled, so this checks that the lists
    // picker opened WEditUserProfilesLists.
    EXPECT_EQ(choose.seen(), u"WEditUserProfilesLists"_s);
    // The engine's order (its label index gives it); the choice in row order, not selection order.
    EXPECT_EQ(shown, (QStringList{u"Arts"_s, u"News"_s, u"Tech"_s}));
    EXPECT_EQ(chosen, (QStringList{u"Arts"_s, u"Tech"_s}));

    // No list is a choice, not a cancellation.
    NextModal none([](QWidget *sheet) { proceed(sheet); });
    EXPECT_EQ(WEditUserProfilesLists::ShowMe(), QStringList());

    for (const auto &[way, leave] : kCancels) {
        // Each way of leaving is tried with a row already selected, so a real selection must still
        // be discarded.
        NextModal cancelled([leave](QWidget *sheet) {
            auto *list = in<ListBox>(sheet, u"LBRecordLists"_s);
            list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
            leave(sheet);
        });
        // way is streamed into the failure message so a failing case names Cancel, close box or
        // Escape.
        EXPECT_EQ(WEditUserProfilesLists::ShowMe(), std::nullopt) << way;
    }
}

TEST_F(Pickers, LanguageAndStatusPickersStartOnTheirFirstRow)
{
    QStringList rows;
    NextModal first([&](QWidget *sheet) {
        // comboRows reads every entry of the combo box; the check below expects the languages in
        // alphabetical order.
        rows = comboRows(in<QComboBox>(sheet, u"PMReplacementLanguage"_s));
        proceed(sheet);
    });
    // Untouched, the combo box stays on row 0, English.
    EXPECT_EQ(WEditUserProfilesLanguage::ShowMe(), u"English"_s);
    EXPECT_EQ(rows, (QStringList{u"English"_s, u"French"_s, u"German"_s}));
    NextModal other([](QWidget *sheet) {
        // Index 2 of English, French, German is German.
        in<QComboBox>(sheet, u"PMReplacementLanguage"_s)->setCurrentIndex(2);
        proceed(sheet);
    });
    EXPECT_EQ(WEditUserProfilesLanguage::ShowMe(), u"German"_s);

    NextModal active([](QWidget *sheet) { proceed(sheet); });
    // The status picker answers a row index, not a label: untouched it is 0, and choosing row 2
    // yields 2 below.
    EXPECT_EQ(WEditUserProfilesStatus::ShowMe(), 0);
    NextModal blocked([](QWidget *sheet) {
        in<QComboBox>(sheet, u"PMReplacementStatus"_s)->setCurrentIndex(2);
        proceed(sheet);
    });
    EXPECT_EQ(zelt::ui::recordPickers()->userProfilesStatus(nullptr), 2);
    for (const auto &[way, leave] : kCancels) {
        NextModal language([leave](QWidget *sheet) { leave(sheet); });
        EXPECT_EQ(WEditUserProfilesLanguage::ShowMe(), std::nullopt) << way;
        NextModal status([leave](QWidget *sheet) { leave(sheet); });
        EXPECT_EQ(WEditUserProfilesStatus::ShowMe(), std::nullopt) << way;
    }
}

TEST_F(Pickers, LanguagePickersWithoutALanguageOfferNoProceed)
{
    // Only German is left, and the replacement picker is asked to replace German itself, so it has
    // no row to offer.
    ASSERT_TRUE(App::DBMailingLanguages().execute(u"DELETE FROM Languages WHERE Label <> 'German'"_s));
    ASSERT_TRUE(App::DBMailingLanguages().commit());
    bool enabled = true;
    NextModal empty([&](QWidget *sheet) {
        // Read inside the callback, while the sheet is up with its rows loaded.
        enabled = in<QWidget>(sheet, u"BBAction1"_s)->isEnabled();
        proceed(sheet); // does nothing
        // Cancel is still needed to close the sheet, since Proceed left it open.
        cancel(sheet);
    });
    EXPECT_EQ(WReplaceLanguage::ShowMe(nullptr, u"German"_s), std::nullopt);
    EXPECT_FALSE(enabled);

    // A failed read offers nothing either, and is logged.
    ASSERT_TRUE(App::DBMailingLanguages().execute(u"ALTER TABLE Languages RENAME TO Gone"_s));
    ASSERT_TRUE(App::DBMailingLanguages().commit());
    NextModal failed([&](QWidget *sheet) {
        enabled = in<QWidget>(sheet, u"BBAction1"_s)->isEnabled();
        cancel(sheet);
    });
    EXPECT_EQ(WEditUserProfilesLanguage::ShowMe(), std::nullopt);
    EXPECT_FALSE(enabled);
    // The failure is also written to the shared test log under the sheet's class and method name.
    EXPECT_TRUE(zelt::test::logText().contains(u"WEditUserProfilesLanguage.ShowMe: DB engine error... "_s));
}

TEST_F(Pickers, ReplacementLanguageNeverOffersTheDeletedOne)
{
    // A label holding a quote is bound, never joined into the statement.
    addLanguage(u"O'Brien"_s);
    QStringList rows;
    NextModal choose([&](QWidget *sheet) {
        rows = comboRows(in<QComboBox>(sheet, u"PMReplacementLanguage"_s));
        proceed(sheet);
    });
    // Replacing German leaves English, French and O'Brien; the combo box starts on its first row,
    // so Proceed yields English.
    EXPECT_EQ(zelt::ui::recordPickers()->replaceLanguage(nullptr, u"German"_s), u"English"_s);
    EXPECT_EQ(rows, (QStringList{u"English"_s, u"French"_s, u"O'Brien"_s}));
    NextModal quoted([&](QWidget *sheet) {
        rows = comboRows(in<QComboBox>(sheet, u"PMReplacementLanguage"_s));
        // With O'Brien as the one replaced, German is offered again and row 1 is French.
        in<QComboBox>(sheet, u"PMReplacementLanguage"_s)->setCurrentIndex(1);
        proceed(sheet);
    });
    EXPECT_EQ(WReplaceLanguage::ShowMe(nullptr, u"O'Brien"_s), u"French"_s);
    EXPECT_EQ(rows, (QStringList{u"English"_s, u"French"_s, u"German"_s}));
    for (const auto &[way, leave] : kCancels) {
        NextModal cancelled([leave](QWidget *sheet) { leave(sheet); });
        EXPECT_EQ(WReplaceLanguage::ShowMe(nullptr, u"German"_s), std::nullopt) << way;
    }
}

TEST_F(Pickers, DuplicatePickerChecksWhileTypedAndRefusesATakenLabel)
{
    // One typing case: the text set into the field, whether Proceed must then be enabled, and the
    // status line expected under it.
    struct Step
    {
        QString text;
        bool proceedEnabled;
        QString line;
    };
    // The format-error text is taken from the project's strings, so its wording is not repeated in
    // the test.
    const QString invalid = SayProject::StatusKeyFieldInvalidFormat();
    // In these cases a space, hyphen, underscore or accented letter makes the label invalid, while
    // New and NewList pass with an empty status line.
    const Step steps[] = {
        {u"New"_s, true, QString()},    {u"New List"_s, false, invalid}, {u"New-List"_s, false, invalid},
        {u"New_List"_s, false, invalid}, {u"Caf\u00e9"_s, false, invalid}, {u"NewList"_s, true, QString()},
        // Emptied: Proceed off, the line keeps its last text.
        {u"Bad!"_s, false, invalid},     {QString(), false, invalid},
    };
    std::optional<QString> result;
    NextModal sheetOpen([&](QWidget *sheet) {
        auto *field = in<QLineEdit>(sheet, u"TFRecordLabel"_s);
        auto *line = in<QLabel>(sheet, u"STVerifyRecordLabelResults"_s);
        auto *ok = in<QWidget>(sheet, u"BBAction1"_s);
        // Before anything is typed, Proceed is off.
        EXPECT_FALSE(ok->isEnabled());
        for (const Step &step : steps) {
            field->setText(step.text);
            EXPECT_EQ(ok->isEnabled(), step.proceedEnabled) << step.text.toStdString();
            EXPECT_EQ(line->text(), step.line) << step.text.toStdString();
        }
        // A label is taken whatever its letter case; the sheet refuses it and stays open.
        for (const QString &taken : {u"Tech"_s, u"tech"_s, u"TECH"_s}) {
            field->setText(taken);
            // Proceed on a taken label keeps the sheet visible and shows the existing-record text
            // in red (255, 0, 0).
            proceed(sheet);
            EXPECT_TRUE(sheet->isVisible()) << taken.toStdString();
            EXPECT_EQ(line->text(), WDuplicateList::SayStatusExistingRecord()) << taken.toStdString();
            EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        }
        // A free label clears the status line again, so this Proceed closes the sheet with Tech2.
        field->setText(u"Tech2"_s);
        EXPECT_TRUE(line->text().isEmpty());
        proceed(sheet);
    });
    // The whole callback, checks included, runs while this call waits for the sheet.
    result = zelt::ui::recordPickers()->duplicateList(nullptr);
    EXPECT_EQ(result, u"Tech2"_s);
    // A valid label typed before Cancel is still discarded.
    NextModal cancelled([](QWidget *sheet) {
        in<QLineEdit>(sheet, u"TFRecordLabel"_s)->setText(u"Fine"_s);
        cancel(sheet);
    });
    EXPECT_EQ(WDuplicateList::ShowMe(), std::nullopt);
}

TEST_F(Pickers, MergePickerOffersTheOtherListsInOrderAndWaitsForAChoice)
{
    // A list whose label differs from the source's only in letter case (left from before labels were
    // compared that way) is the source list too.
    addList(u"TECH"_s);
    // The main window must exist before its status store can name Tech as the list being merged.
    openMain();
    main->DBStatus().set(u"DBKeyFieldTabLists"_s, u"Tech"_s);
    QStringList rows;
    NextModal choose([&](QWidget *sheet) {
        auto *popup = in<QComboBox>(sheet, u"PMTargetList"_s);
        rows = comboRows(popup);
        // No entry is preselected (index -1), so Proceed stays off until a target is chosen; index
        // 1 of Arts, News is News.
        EXPECT_EQ(popup->currentIndex(), -1);
        EXPECT_FALSE(in<QWidget>(sheet, u"BBAction1"_s)->isEnabled());
        popup->setCurrentIndex(1);
        EXPECT_TRUE(in<QWidget>(sheet, u"BBAction1"_s)->isEnabled());
        proceed(sheet);
    });
    EXPECT_EQ(zelt::ui::recordPickers()->mergeList(nullptr), u"News"_s);
    // Tech and its case variant TECH are both left out; Arts and News remain in order.
    EXPECT_EQ(rows, (QStringList{u"Arts"_s, u"News"_s}));
    EXPECT_EQ(choose.seen(), u"WMergeList"_s);

    // With the source the only list, nothing can be chosen.
    bool enabled = true;
    // Armed before the lists are deleted; the sheet only opens at the ShowMe call below.
    NextModal single([&](QWidget *sheet) {
        rows = comboRows(in<QComboBox>(sheet, u"PMTargetList"_s));
        enabled = in<QWidget>(sheet, u"BBAction1"_s)->isEnabled();
        cancel(sheet);
    });
    // Afterwards only lists counting as the source remain, so the target combo box has no rows and
    // Proceed stays off.
    ASSERT_TRUE(App::DBMailingLists().execute(u"DELETE FROM Lists WHERE Label <> 'Tech'"_s));
    ASSERT_TRUE(App::DBMailingLists().commit());
    EXPECT_EQ(WMergeList::ShowMe(), std::nullopt);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(enabled);
}

} // namespace
