#pragma once

#include "engines/send_mailing/send_mailing_engine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

class QAction;
class QMenu;
class QWidget;

// What the mail fields and tasks menus of the pages and the add dialogs share: the command-tag menus, the
// link search of link validation and the start of a send preview.
namespace zelt::ui {

// Gives a text field or text area its command-tag menu: the command tags in their fixed order without
// leftOut (numbers 1-28 of that order); choosing one puts it in place of the selection (an edit like
// typing). extra: entries appended after the tags, each run by its text instead of being inserted.
void installCommandTagMenu(QWidget *field, const QList<int> &leftOut,
                           const QList<std::pair<QString, std::function<void()>>> &extra = {});
// A field's command-tag menu held apart from the field: what builds it and what a chosen entry does, for
// a window whose own bound handlers run it.
struct CommandTagMenu
{
    std::function<bool(QMenu *base, int x, int y)> construct = [](QMenu *, int, int) { return false; };
    std::function<bool(QAction *hit)> act = [](QAction *) { return false; };
};
// Declares, in a page's class, the two bound handlers of Field's command-tag menu,
// Field_ConstructContextualMenu and Field_ContextualMenuAction, both running menu (a CommandTagMenu
// expression). The meta-object compiler expands the macro, so the window finds the handlers by name as it
// finds any other.
#define ZELT_COMMAND_TAG_MENU_HANDLERS(Field, menu)                                                          \
    Q_INVOKABLE bool Field##_ConstructContextualMenu(QMenu *base, int x, int y)                              \
    {                                                                                                        \
        return (menu).construct(base, x, y);                                                                 \
    }                                                                                                        \
    Q_INVOKABLE bool Field##_ContextualMenuAction(QAction *hit)                                              \
    {                                                                                                        \
        return (menu).act(hit);                                                                              \
    }
// The menu installCommandTagMenu would give the field, without installing it: the field keeps the
// handlers it has, and its page runs the menu from them.
CommandTagMenu commandTagMenu(QWidget *field, const QList<int> &leftOut,
                              const QList<std::pair<QString, std::function<void()>>> &extra = {});
// The body menus' entry of the command-block builder, the same in every mailing editor: the block the
// builder returns takes the place of the body's selection; closed without a block, the body and its
// selection stay as they were.
std::pair<QString, std::function<void()>> commandBlockEntry(QWidget *body);
// The command tags (numbers 1-28) a mailing's subject leaves out (the list description, the removal and
// the confirmation tags) and its bodies leave out (the confirmation tags), in every mailing editor.
const QList<int> &mailingSubjectLeftOut();
const QList<int> &mailingBodyLeftOut();
// The three menus of a mailing editor: the subject's tags (no list description, removal or confirmation
// tags); each body's tags (no confirmation tags), a divider and the command-block builder, whose block
// takes the selection's place; closed without a block, the selection stays.
struct MailingTagMenus
{
    CommandTagMenu subject, text, html;
};
MailingTagMenus mailingTagMenus(QWidget *subject, QWidget *textBody, QWidget *htmlBody);
// The entries of a field's command-tag menu, in order (for tests and the tasks).
QStringList commandTagMenuEntries(QWidget *field);

// One of the ten fields of a language's five system mails, by name without its window's prefix
// ("TFRecordWelcomeSubject"), with the command tags (numbers) its menu leaves out.
struct SystemMailField
{
    const char *name;
    QList<int> leftOut;
};
// The ten fields in the order of the Languages columns: subject and body of the opt-in confirmation,
// welcome, opt-out confirmation, goodbye and error notification mails; mail n lies on tab page n.
const QList<SystemMailField> &systemMailFields();

// The links of a body, by pattern: every "http://..." up to the next whitespace, then "https://...",
// then " www...." between whitespace; a link at the very end (no whitespace after it) is missed.
QStringList collectLinks(const QString &body);

// Link validation of a body: the network test, the "no links" notice, else the links handed to the
// link checker window. Notices are sheets of dialog. False when the network test refused (nothing was
// searched).
bool validateLinks(QWidget *dialog, const QString &body);

// The settings a send needs, in the order the configuration test reads them.
inline constexpr const char *kSendSettings[] = {
    "SystemMailAccountAddress", "SMTPServerAddress", "SMTPPort", "SMTPUserName", "SMTPPassword",
    "AdminEMailAddress"};

// The configuration test over settings (the first one that is the empty text opens the configuration
// notice, application-modal; blanks pass), then the network test (a notice as a sheet of parent). True
// when either refused.
bool refuseWithoutMailSetup(QWidget *parent, std::span<const char *const> settings);

// "Send mailing now !": the configuration test (six keys), the network test, the busy test with the
// remote-management poller, the attachments of attachmentsFolder packed for the archive (mailing's own
// volume is not used; a failed packing is logged and shown, nothing else happens), then a progress
// window titled "Activity - Send Mailing", the send poller on and the engine's new mailing started with
// the files of attachmentsFolder. *identifier receives the new
// archive row's key. False when a test refused or the start failed (then no archive row is left and the
// progress window shows the failure).
bool startSendMailing(QWidget *parent, const engines::send_mailing::NewMailing &mailing,
                      const QString &attachmentsFolder, QString *identifier = nullptr);

// The send preview of a mailing to the administrator: the configuration test (six keys), the network
// test, the busy test with the remote-management poller, then a progress window titled "Activity -
// Send Preview" as the main window's send progress window, the send poller on and the engine's
// preview started with attachmentsFolder (empty: none). False when a test refused or nothing started.
bool startSendPreview(QWidget *dialog, const engines::send_mailing::PreviewMailing &preview,
                      const QString &attachmentsFolder);

} // namespace zelt::ui
