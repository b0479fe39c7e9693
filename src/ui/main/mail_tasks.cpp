/*
 * Builds the command-tag context menus of mail text fields, finds the links in a body and runs
 * link validation, and starts a mailing send or a send preview. commandTagMenu stores the shown
 * entries on the field as a property, and its construct and act lambdas capture the entry lists by
 * value, so each menu keeps the lists it was made with. installCommandTagMenu hands both lambdas
 * to a TextField or TextArea, while mailingTagMenus returns them for a page's own handlers to run.
 * Both send starts go through prepareSendStart: the configuration, network and busy tests, then
 * the progress window registered with the engine wiring and the send timer set repeating, before
 * the engine is asked to start.
 */
#include "ui/main/mail_tasks.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "mail/command_tags.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "platform/regex.h"
#include "storage/attachments.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/main_window_parts.h"
#include "ui/progress/wthread_information.h"
#include "ui/tools/wifthenelse_statement_tool.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace zelt::ui {

namespace {

// Property name under which commandTagMenu stores the entries a field's menu shows;
// commandTagMenuEntries reads it back.
const char *const kMenuEntries = "commandTagMenuEntries";

// A widget that is neither a TextField nor a TextArea receives nothing.
void insertAtSelection(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<TextField *>(field))
        line->insert(text);
    else if (auto *area = qobject_cast<TextArea *>(field))
        area->insertPlainText(text);
}

} // namespace

CommandTagMenu commandTagMenu(QWidget *field, const QList<int> &leftOut,
                              const QList<std::pair<QString, std::function<void()>>> &extra)
{
    QStringList entries;
    const QStringList tags = GlobalGUI::GetCommandTags();
    // Tag numbers count from 1, so index i is tag i + 1: with leftOut {24, 25, 26, 27, 28} the
    // indices 23 to 27 are dropped.
    for (int i = 0; i < tags.size(); ++i) {
        if (!leftOut.contains(i + 1))
            entries.append(tags.at(i));
    }
    // shown holds the tags followed by the extra texts, while entries keeps only the tags, so act
    // inserts tags and never an extra's text.
    QStringList shown = entries;
    for (const auto &entry : extra)
        shown.append(entry.first);
    field->setProperty(kMenuEntries, shown);

    // Adds one action per shown entry, in order; an extra with empty text becomes an action
    // without text.
    auto construct = [shown](QMenu *base, int, int) {
        for (const QString &entry : shown)
            base->addAction(entry);
        return false;
    };
    // Extras are checked before the tags, so an extra whose text equals a tag's runs its function
    // instead of inserting the tag; every path returns false.
    auto act = [field, entries, extra](QAction *hit) {
        for (const auto &[text, run] : extra) {
            // The tool's entry is recognised by its text, letter case aside.
            if (hit->text().compare(text, Qt::CaseInsensitive) == 0) {
                run();
                return false;
            }
        }
        // A hit whose text matches neither an extra nor a tag does nothing.
        if (entries.contains(hit->text()))
            insertAtSelection(field, hit->text());
        return false;
    };
    return {construct, act};
}

std::pair<QString, std::function<void()>> commandBlockEntry(QWidget *body)
{
    // The QPointer becomes null if the body is destroyed while the builder is open, and then
    // nothing is inserted; an empty block leaves the body as it was.
    return {SayProject::IfThenElseConditionsTool(), [body = QPointer<QWidget>(body)] {
                const QString block = WIfThenElseStatementTool::ShowMe();
                if (body && !block.isEmpty())
                    insertAtSelection(body, block);
            }};
}

void installCommandTagMenu(QWidget *field, const QList<int> &leftOut,
                           const QList<std::pair<QString, std::function<void()>>> &extra)
{
    CommandTagMenu menu = commandTagMenu(field, leftOut, extra);
    if (auto *line = qobject_cast<TextField *>(field)) {
        line->constructContextualMenu = std::move(menu.construct);
        line->contextualMenuAction = std::move(menu.act);
    } else if (auto *area = qobject_cast<TextArea *>(field)) {
        area->constructContextualMenu = std::move(menu.construct);
        area->contextualMenuAction = std::move(menu.act);
    }
}

const QList<int> &mailingSubjectLeftOut()
{
    static const QList<int> leftOut{13, 22, 23, 24, 25, 26, 27, 28};
    return leftOut;
}

const QList<int> &mailingBodyLeftOut()
{
    static const QList<int> leftOut{24, 25, 26, 27, 28};
    return leftOut;
}

MailingTagMenus mailingTagMenus(QWidget *subject, QWidget *textBody, QWidget *htmlBody)
{
    MailingTagMenus menus;
    if (subject)
        menus.subject = commandTagMenu(subject, mailingSubjectLeftOut());
    const auto bodyMenu = [](QWidget *body) {
        // The extras are an entry with empty text and then the builder, so a body menu reads tags,
        // divider, builder.
        CommandTagMenu menu = commandTagMenu(body, mailingBodyLeftOut(), {{QString(), [] {}}, commandBlockEntry(body)});
        // The entry without text divides the tags from the builder.
        menu.construct = [construct = menu.construct](QMenu *base, int x, int y) {
            const bool handled = construct(base, x, y);
            // Each action without text, the one the empty extra added, is turned into a separator
            // after the base construct has run.
            for (QAction *entry : base->actions())
                if (entry->text().isEmpty())
                    entry->setSeparator(true);
            return handled;
        };
        return menu;
    };
    if (textBody)
        menus.text = bodyMenu(textBody);
    if (htmlBody)
        menus.html = bodyMenu(htmlBody);
    return menus;
}

QStringList commandTagMenuEntries(QWidget *field)
{
    return field->property(kMenuEntries).toStringList();
}

namespace {

// Both ends are included: tagRange(22, 25) gives 22, 23, 24, 25; from greater than to gives an
// empty list.
QList<int> tagRange(int from, int to)
{
    QList<int> numbers;
    for (int n = from; n <= to; ++n)
        numbers.append(n);
    return numbers;
}

} // namespace

const QList<SystemMailField> &systemMailFields()
{
    // Tags by number: 2-13 profile and list tags, 22-23 removal, 24-25 opt-in, 26-27 opt-out, 28 the
    // errors found.
    static const QList<SystemMailField> fields = {
        {"TFRecordOptInConfirmationSubject", tagRange(22, 28)},
        {"TARecordOptInConfirmationBody", {22, 23, 26, 27, 28}},
        {"TFRecordWelcomeSubject", tagRange(22, 28)},
        {"TARecordWelcomeBody", tagRange(24, 28)},
        // The opt-out confirmation's subject may name the errors found; its body may not.
        {"TFRecordOptOutConfirmationSubject", tagRange(22, 27)},
        {"TARecordOptOutConfirmationBody", tagRange(22, 25) + QList<int>{28}},
        {"TFRecordGoodbyeSubject", tagRange(22, 28)},
        {"TARecordGoodbyeBody", tagRange(22, 28)},
        {"TFRecordErrorNotificationSubject", tagRange(2, 13) + tagRange(22, 27)},
        {"TARecordErrorNotificationBody", tagRange(2, 13) + tagRange(22, 27)},
    };
    return fields;
}

QStringList collectLinks(const QString &body)
{
    QStringList links;
    for (const char *pattern : {"(http://.*)\\s", "(https://.*)\\s", "\\s(www\\..*)\\s"}) {
        const platform::Regex search(QString::fromLatin1(pattern), platform::RegexOptions{.greedy = false});
        // Each search goes on from the end of the match before: the blank that ended a link cannot begin
        // the next.
        for (const platform::RegexMatch &match : search.matchAll(body))
            links.append(match.captured(1));
    }
    return links;
}

namespace {

bool refuseWithoutNetwork(QWidget *dialog)
{
    if (platform::isNetworkAvailable())
        return false;
    WGenericOneButtonDialogue::ShowMe(dialog, SayProject::WindowNotificationDisconnectedFromNetworkHeadline(),
                                      SayProject::WindowNotificationDisconnectedFromNetworkMessage(),
                                      Say1::Okay());
    return true;
}

} // namespace

bool validateLinks(QWidget *dialog, const QString &body)
{
    if (refuseWithoutNetwork(dialog))
        return false;
    const QStringList links = collectLinks(body);
    // An empty result still returns true: the network test passed, and only the notice is shown.
    if (links.isEmpty()) {
        WGenericOneButtonDialogue::ShowMe(dialog, SayProject::WindowNotificationLinkValidationHeadline(),
                                          SayProject::WindowNotificationNoLinksFoundMessage(), Say1::Okay());
        return true;
    }
    // Through its registered name, so a test can stand in for the checker.
    App::ShowWindowWithTexts(QStringLiteral("WValidateLinks"), links);
    return true;
}

bool refuseWithoutMailSetup(QWidget *parent, std::span<const char *const> settings)
{
    // The first key whose value is empty opens the configuration notice without a parent and
    // stops; the network test runs only when every key has a value.
    for (const char *key : settings) {
        if (App::ConfigDetails().text(QLatin1String(key)).isEmpty()) {
            WFeatureRequiresConfiguration::ShowMe(nullptr);
            return true;
        }
    }
    return refuseWithoutNetwork(parent);
}

namespace {

// The tests of every send start, then its progress window as the main window's send progress window
// and the send poller on. Null when a test refused.
MainWindowParts *prepareSendStart(QWidget *parent, const QString &titleSuffix)
{
    // The tests run in this order and the first refusal ends the start before any window is made.
    if (refuseWithoutMailSetup(parent, kSendSettings))
        return nullptr;
    if (refuseWhileBusy(parent, engines::BusyTest::WithPoller))
        return nullptr;
    MainWindowParts *window = MainWindowParts::current();
    // Without a current main window nothing is shown and the start fails quietly.
    if (!window)
        return nullptr;
    WMainBackground &members = window->background();
    auto *progress = new WThreadInformation;
    // Registered with the wiring before it is shown, so the send poller's view hook finds this
    // window from its first tick.
    members.engines().WThreadSendMailingInfo = progress;
    progress->ShowMe(QStringLiteral("SendMailing"));
    progress->setWindowTitle(WThreadInformation::SayTitle() + titleSuffix);
    if (PollTimer *timer = members.timer(QStringLiteral("TimerThreadSendMailing"))) {
        // Mode 2 is the repeating mode of the main window's timer members.
        timer->setMode(2);
        timer->setEnabled(true);
    }
    return window;
}

} // namespace

bool startSendMailing(QWidget *parent, const engines::send_mailing::NewMailing &mailing,
                      const QString &attachmentsFolder, QString *identifier)
{
    MainWindowParts *window = prepareSendStart(parent, WThreadInformation::SayTitleSendMailing());
    if (!window)
        return false;
    // The archive keeps the files as one volume; one that cannot be made fails the start before anything
    // is written, and the progress window says so.
    engines::send_mailing::NewMailing packed = mailing;
    QString error;
    if (!storage::packAttachments(attachmentsFolder, packed.attachmentsVolume, &error)) {
        // The engine reports the failure, and the progress window opened above shows it.
        window->sendEngine().FailStart(engines::send_mailing::Source::TabMailing,
                                       QStringLiteral("WMain.Tab2BBRedidazAend.Action"),
                                       QStringLiteral("the attachments could not be packed: ") + error);
        return false;
    }
    return window->sendEngine().StartNewMailing(packed, attachmentsFolder, identifier);
}

bool startSendPreview(QWidget *dialog, const engines::send_mailing::PreviewMailing &preview,
                      const QString &attachmentsFolder)
{
    MainWindowParts *window = prepareSendStart(dialog, WThreadInformation::SayTitleSendMailingPreview());
    // A refused test leaves window null and the preview is not started.
    return window && window->sendEngine().StartPreview(preview, attachmentsFolder);
}

} // namespace zelt::ui
