#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The picker sheets the pages' tasks and the language deletion ask, behind one small interface so a
// page's code and its tests can script the answers. Each returns the choice, or nothing when the user
// cancelled (Cancel, the close box, Escape). parent: the window the sheet is modal within (the main
// window when nullptr).
namespace zelt::ui {

class RecordPickers
{
public:
    virtual ~RecordPickers() = default;

    // The lists for the marked profiles, in the list's row order; an empty list is a choice (no list).
    virtual std::optional<QStringList> userProfilesLists(QWidget *parent) = 0;
    // The new language label for the marked profiles.
    virtual std::optional<QString> userProfilesLanguage(QWidget *parent) = 0;
    // The new status for the marked profiles by row: 0 Active ("OK"), 1 Disabled, 2 Blocked.
    virtual std::optional<int> userProfilesStatus(QWidget *parent) = 0;
    // A well-formed label no list has, for a list's copy.
    virtual std::optional<QString> duplicateList(QWidget *parent) = 0;
    // The target of a merge: an existing list other than the one the lists page shows.
    virtual std::optional<QString> mergeList(QWidget *parent) = 0;
    // The language that takes over from deletedLanguage: another existing language.
    virtual std::optional<QString> replaceLanguage(QWidget *parent, const QString &deletedLanguage) = 0;
};

// The installed pickers; nullptr until the dialogs' library (or a test) installed some.
RecordPickers *recordPickers();
// Installs pickers (not owned; nullptr removes them).
void setRecordPickers(RecordPickers *pickers);

} // namespace zelt::ui
