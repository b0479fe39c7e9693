#pragma once

#include "ui/common/layout_builder.h"
#include "ui/common/record_pickers.h"
#include "ui/dialogs/dialog_texts.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <optional>
#include <span>

namespace zelt::sql {
class Connection;
}

// The picker sheets: a headline, a line, a caption, one input control and Proceed (BBAction1) and
// Cancel (BBAction2), shown modal within the main window for one choice and discarded afterwards.
// ShowMe returns the choice, or nothing for the cancel marker "*2" (Cancel, the close box, Escape).
namespace zelt::ui::dialogs {

class PickerSheet : public QDialog
{
    Q_OBJECT

public:
    ~PickerSheet() override;

    QWidget *control(const QString &name) const;
    template <typename T> T *control(const QString &name) const { return qobject_cast<T *>(control(name)); }
    QStringList buildProblems() const { return m_controls->problems; }

    // Proceed: takes the choice and closes, unless the picker refuses it and stays open.
    Q_INVOKABLE void BBAction1_Action();
    // Cancel: closes with the cancel marker.
    Q_INVOKABLE void BBAction2_Action();

protected:
    explicit PickerSheet(const QString &windowName);
    // Builds the sheet: the headline and its line, the sheet's own rows, then Proceed and Cancel at
    // buttonsTop (the window ends 42 below it), after the own rows in tab order. The derived window's
    // handlers are bound by name, so this runs from its constructor.
    void build(layout::TextGetter headline, std::span<const layout::ControlRow> rows, int buttonsTop,
               layout::Initial proceed = layout::Initial::Normal);

    // Shows the sheet modal within parent (the main window when nullptr) and waits; true when Proceed
    // closed it.
    bool showModal(QWidget *parent);
    // Takes the choice on Proceed; false keeps the sheet open.
    virtual bool takeChoice() = 0;

private:
    std::unique_ptr<BuiltControls> m_controls;
};

// A picker sheet answering with a Choice. Its windows befriend it, so only ask makes them.
template <typename Choice> class Picker : public PickerSheet
{
protected:
    using PickerSheet::PickerSheet;

    // Makes a Sheet from args, shows it and returns its choice, or nothing when it was cancelled.
    template <typename Sheet, typename... Args> static std::optional<Choice> ask(QWidget *parent, Args &&...args)
    {
        Sheet sheet(std::forward<Args>(args)...);
        return sheet.showModal(parent) ? std::optional(sheet.m_choice) : std::nullopt;
    }

    Choice m_choice{};
};

// A picker answering with the label chosen in its pop-up, which a SELECT of labels fills.
class LabelPopupPicker : public Picker<QString>
{
    Q_OBJECT

protected:
    // Which label the filled pop-up starts on.
    enum class Start { FirstLabel, NoLabel };

    LabelPopupPicker(const QString &windowName, const QString &popup);
    // Fills the pop-up with the labels a SELECT on database gives (values bound); a failed SELECT is
    // logged under routine and leaves it empty. Proceed works while a label is chosen.
    void fillPopup(sql::Connection &database, const QString &routine, const QString &select,
                   const QVariantList &params, Start start);
    // Proceed only while a label is chosen.
    void enableProceedWhenChosen();
    bool takeChoice() final;

private:
    QString m_popup;
};

} // namespace zelt::ui::dialogs

// The lists the marked profiles are subscribed to: any number, none included.
class WEditUserProfilesLists : public zelt::ui::dialogs::Picker<QStringList>
{
    Q_OBJECT

public:
    ZELT_WINDOW_TEXT(WEditUserProfilesLists, SayHeadline, "Select the subscriptions used for all marked profiles...")
    ZELT_WINDOW_TEXT(WEditUserProfilesLists, SaySTSubscribedLists, "Subscribed lists")

    // The selected labels in row order (empty: no list), or nothing when cancelled.
    static std::optional<QStringList> ShowMe(QWidget *parent = nullptr);

protected:
    bool takeChoice() override;

private:
    friend Picker;
    WEditUserProfilesLists();
};

// The new language of the marked profiles; Proceed is disabled while there is no language.
class WEditUserProfilesLanguage : public zelt::ui::dialogs::LabelPopupPicker
{
    Q_OBJECT

public:
    ZELT_WINDOW_TEXT(WEditUserProfilesLanguage, SayHeadline, "Select the new language used for all marked profiles...")
    ZELT_WINDOW_TEXT(WEditUserProfilesLanguage, SaySTReplacementLanguage, "New language")

    static std::optional<QString> ShowMe(QWidget *parent = nullptr);

private:
    friend Picker;
    WEditUserProfilesLanguage();
};

// The new status of the marked profiles, by row: 0 Active, 1 Disabled, 2 Blocked.
class WEditUserProfilesStatus : public zelt::ui::dialogs::Picker<int>
{
    Q_OBJECT

public:
    ZELT_WINDOW_TEXT(WEditUserProfilesStatus, SayHeadline, "Select the new status used for all marked profiles...")
    ZELT_WINDOW_TEXT(WEditUserProfilesStatus, SaySTReplacementStatus, "New profile status")

    static std::optional<int> ShowMe(QWidget *parent = nullptr);

protected:
    bool takeChoice() override;

private:
    friend Picker;
    WEditUserProfilesStatus();
};

// The label of a list's copy: checked while typed; Proceed refuses a label another list has.
class WDuplicateList : public zelt::ui::dialogs::Picker<QString>
{
    Q_OBJECT

public:
    ZELT_WINDOW_TEXT(WDuplicateList, SayHeadline, "Provide a name for the duplicate mailing list...")
    ZELT_WINDOW_TEXT(WDuplicateList, SaySTRecordLabel, "List label")
    ZELT_WINDOW_TEXT(WDuplicateList, SayStatusExistingRecord, "There already exists a mailing list using the same label.")

    static std::optional<QString> ShowMe(QWidget *parent = nullptr);

    // The live check: Proceed only for a well-formed label, the invalid-chars line otherwise.
    Q_INVOKABLE void TFRecordLabel_TextChange();

protected:
    bool takeChoice() override;

private:
    friend Picker;
    WDuplicateList();
};

// The target list of a merge: every list but the source (the list the lists page shows), in label
// order, none chosen; Proceed only once one is.
class WMergeList : public zelt::ui::dialogs::LabelPopupPicker
{
    Q_OBJECT

public:
    ZELT_WINDOW_TEXT(WMergeList, SayHeadline, "Select the target mailing list...")
    ZELT_WINDOW_TEXT(WMergeList, SaySTReplacementList, "Target mailing list")

    // source: the list being merged; without one, the lists page's shown list (DBKeyFieldTabLists).
    static std::optional<QString> ShowMe(QWidget *parent = nullptr,
                                         const std::optional<QString> &source = std::nullopt);

    Q_INVOKABLE void PMTargetList_Change();

private:
    friend Picker;
    explicit WMergeList(const QString &source);
};

// The language that takes over the profiles and scheduled mailings of a deleted language: every other
// language, the first chosen; Proceed is disabled while there is none.
class WReplaceLanguage : public zelt::ui::dialogs::LabelPopupPicker
{
    Q_OBJECT

public:
    ZELT_WINDOW_TEXT(WReplaceLanguage, SayHeadline, "Select a replacement for affected subscriber profiles...")
    ZELT_WINDOW_TEXT(WReplaceLanguage, SaySTReplacementLanguage, "Replacement language")

    // deletedLanguage: the label of the language being deleted, never offered.
    static std::optional<QString> ShowMe(QWidget *parent, const QString &deletedLanguage);

private:
    friend Picker;
    explicit WReplaceLanguage(const QString &deletedLanguage);
};

namespace zelt::ui::dialogs {

// The picker sheets above behind the pages' interface.
class PickerWindows : public RecordPickers
{
public:
    std::optional<QStringList> userProfilesLists(QWidget *parent) override;
    std::optional<QString> userProfilesLanguage(QWidget *parent) override;
    std::optional<int> userProfilesStatus(QWidget *parent) override;
    std::optional<QString> duplicateList(QWidget *parent) override;
    std::optional<QString> mergeList(QWidget *parent) override;
    std::optional<QString> replaceLanguage(QWidget *parent, const QString &deletedLanguage) override;
};

} // namespace zelt::ui::dialogs
