/*
 * Ties each settings control to a configuration key through the kEditors table. loadEditors copies
 * the stored values into the controls with their signals blocked. bindEditors connects the generic
 * editors, so each edit enables Save, resets the affected tool-button captions, writes its key at
 * once and re-evaluates the signs. A sign is a verdict on a field, kept in m_signs and
 * MissingElements and explained by a tooltip when it refuses. The editors marked non-generic have
 * named handlers that add their own effects before writing and re-evaluating the same way, such as
 * filling in a port or switching dependent controls.
 */
#include "ui/settings/wmanage_configuration.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/app_state.h"
#include "platform/mail/server_port.h"
#include "texts/say_configuration.h"
#include "ui/main/wmain.h"
#include "ui/settings/setting_rules.h"
#include "ui/settings/wmanage_configuration_shared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The settings window's editors: each editing control loaded from and written to its configuration key,
// the signs beside the settings, and the editors whose change does more than write their key.

using namespace zelt::ui;
using namespace zelt::ui::settings_window;
using zelt::platform::SharedDictionary;

namespace {

// The intervals of the remote-management pop-up, by row, in ticks.
constexpr auto &kIntervalTicks = MyIdentity::kRemoteManagementIntervalTicks;

// Decides which widget class an editor's control is cast to and how its value is read and stored.
enum class EditorKind
{
    Text,
    Check,
    // A pop-up whose row number itself is stored.
    Popup,
    Interval, // the remote-management interval: its row stands for a number of ticks
};

// Which tool buttons an edit sets back to their idle captions.
enum Resets
{
    NoReset = 0,
    ResetIncoming = 1, // the incoming check and the mailbox clean-up
    ResetOutgoing = 2, // the outgoing check
    // Both bits together, 3, so the incoming and the outgoing buttons are all reset.
    ResetAll = ResetIncoming | ResetOutgoing,
};

// The controls that remote management switches together.
const char *const kRemoteManagementDependents[] = {
    "CBRemoteManagementRunAtStartup",         "CBRemoteManagementRunAtIntervals", "LBDeclinedMailDomains",
    "BBDeclinedMailDomainsAdd",               "PMRemoteListActionAuthenticationPeriod",
    "CBKeepUsersWithoutSubscriptions",        "CBSafeErrorMessagesOnly",          "CBSendCopiesOfCommandMailReplies"};

// A stored pop-up value as a row: a whole number among the rows, else no row.
int storedRow(const QVariant &value, int rows)
{
    // The value is read as trimmed text, so " 2 " and 2 both give row 2 when there are more than 2
    // rows; "x", -1 or a number equal to rows give -1, which leaves the combo box with no
    // selection.
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok && n >= 0 && n < rows ? n : -1;
}

// The row of a stored interval in ticks; no row for any other value.
int intervalRow(const QVariant &value)
{
    // The stored tick count must match a table entry exactly, and that entry's index is the row,
    // e.g. a value equal to kIntervalTicks[1] gives row 1; text that does not parse skips the loop
    // and gives -1.
    bool ok = false;
    const qint64 ticks = value.toString().trimmed().toLongLong(&ok);
    for (int i = 0; ok && i < int(std::size(kIntervalTicks)); ++i) {
        if (kIntervalTicks[i] == ticks)
            return i;
    }
    return -1;
}

} // namespace

// One row of the editor table: the control's object name, its configuration key, its kind and the
// Resets bits it applies. With generic false, bindEditors leaves the control to a named handler.
struct WManageConfiguration::Editor
{
    const char *control;
    const char *key;
    EditorKind kind;
    int resets = NoReset;
    // Bound to the editor pattern; false for the editors with a handler of their own.
    bool generic = true;
};

// Every editing control with its key, in the order of the pages.
static const WManageConfiguration::Editor kEditors[] = {
    {"TFSystemMailAccountAddress", "SystemMailAccountAddress", EditorKind::Text, ResetAll},
    {"TFPOPServerAddress", "POPServerAddress", EditorKind::Text, ResetIncoming},
    {"PMPOPConnectionMethod", "POPConnectionMethod", EditorKind::Popup, NoReset, false},
    {"TFPOPPort", "POPPort", EditorKind::Text, ResetIncoming},
    {"TFPOPUserName", "POPUserName", EditorKind::Text, ResetIncoming},
    {"PMPOPAuthenticationType", "POPAuthenticationType", EditorKind::Popup, ResetIncoming},
    {"TFPOPPassword", "POPPassword", EditorKind::Text, ResetIncoming},
    {"TFSMTPServerAddress", "SMTPServerAddress", EditorKind::Text, ResetOutgoing},
    {"PMSMTPConnectionMethod", "SMTPConnectionMethod", EditorKind::Popup, NoReset, false},
    {"TFSMTPPort", "SMTPPort", EditorKind::Text, ResetOutgoing},
    {"TFSMTPUserName", "SMTPUserName", EditorKind::Text, ResetOutgoing},
    {"TFSMTPPassword", "SMTPPassword", EditorKind::Text, ResetOutgoing},
    {"TFMailFromAddress", "MailFromAddress", EditorKind::Text},
    {"TFMailOrganization", "MailOrganization", EditorKind::Text},
    {"PMMailPriority", "MailPriority", EditorKind::Popup},
    {"TFCustomField1", "UsersCustomField1", EditorKind::Text},
    {"TFCustomField2", "UsersCustomField2", EditorKind::Text},
    {"TFCustomField3", "UsersCustomField3", EditorKind::Text},
    {"TFCustomField4", "UsersCustomField4", EditorKind::Text},
    {"TFCustomField5", "UsersCustomField5", EditorKind::Text},
    {"TFCustomField6", "UsersCustomField6", EditorKind::Text},
    {"TFAdminEMailAddress", "AdminEMailAddress", EditorKind::Text},
    {"CBRemoteManagementStatus", "RemoteManagementStatus", EditorKind::Check, NoReset, false},
    {"CBRemoteManagementRunAtStartup", "RemoteManagementRunAtStartup", EditorKind::Check},
    {"CBRemoteManagementRunAtIntervals", "RemoteManagementRunAtIntervals", EditorKind::Check, NoReset, false},
    {"PMRemoteManagementInterval", "RemoteManagementInterval", EditorKind::Interval, NoReset, false},
    {"PMRemoteListActionAuthenticationPeriod", "RemoteListActionAuthenticationPeriod", EditorKind::Popup},
    {"CBKeepUsersWithoutSubscriptions", "KeepUsersWithoutSubscriptions", EditorKind::Check},
    {"CBDeleteUnreliableUsers", "DeleteUnreliableUsers", EditorKind::Check},
    {"CBSafeErrorMessagesOnly", "SafeErrorMessagesOnly", EditorKind::Check},
    {"CBSendCopiesOfCommandMailReplies", "ForwardAllMails", EditorKind::Check, NoReset, false},
    {"TFCopiesOfCommandMailRepliesRecipient", "CopiesOfCommandMailRepliesRecipient", EditorKind::Text},
    {"CBSchedulerStatus", "ScheduledRedidazaStatus", EditorKind::Check, NoReset, false},
    {"CBUpdateAutoSearch", "UpdateAutoSearch", EditorKind::Check},
    {"PMDatabaseBackupInterval", "DatabaseBackupInterval", EditorKind::Popup},
    {"PMMailArchiveCleanup", "MailArchiveCleanup", EditorKind::Popup},
};

// A linear search by C-string comparison of the control name. Q_UNREACHABLE marks the fall-through
// as impossible, so callers must pass a name that is listed in kEditors.
static const WManageConfiguration::Editor &editorOf(const char *control)
{
    for (const WManageConfiguration::Editor &editor : kEditors) {
        if (qstrcmp(editor.control, control) == 0)
            return editor;
    }
    Q_UNREACHABLE();
}

// ---- Loading and binding

void WManageConfiguration::loadEditors()
{
    // Each key's stored value is read from the shared configuration, and controls the window does
    // not have are skipped.
    const SharedDictionary &config = App::ConfigDetails();
    for (const Editor &editor : kEditors) {
        QWidget *widget = control(QLatin1String(editor.control));
        if (!widget)
            continue;
        // Signals are blocked for each control so that loading neither writes values back through
        // editorChanged nor enables Save.
        const QSignalBlocker quiet(widget);
        const QVariant stored = config.value(QLatin1String(editor.key));
        switch (editor.kind) {
        case EditorKind::Text: {
            // The static casts rely on each editor's kind matching its control's class in
            // kEditors.
            auto *field = static_cast<QLineEdit *>(widget);
            // The longest text a field takes is also the longest one the settings import takes.
            field->setMaxLength(MyIdentity::kSettingTextMaxLength);
            field->setText(stored.toString());
            break;
        }
        case EditorKind::Check:
            static_cast<QCheckBox *>(widget)->setChecked(zelt::platform::variantToBool(stored));
            break;
        case EditorKind::Popup: {
            auto *popup = static_cast<QComboBox *>(widget);
            // A stored row that is out of range or not a number clears the selection instead of
            // picking a wrong row.
            popup->setCurrentIndex(storedRow(stored, popup->count()));
            break;
        }
        case EditorKind::Interval:
            static_cast<QComboBox *>(widget)->setCurrentIndex(intervalRow(stored));
            break;
        }
    }
    // The declined-domain list and the backup date are loaded together with the editors.
    loadDeclinedDomains();
    showLastBackupDate();
}

void WManageConfiguration::bindEditors()
{
    for (const Editor &editor : kEditors) {
        // Non-generic editors are left out here, and their named handlers take the change instead.
        if (!editor.generic)
            continue;
        QWidget *widget = control(QLatin1String(editor.control));
        // editor refers into the static kEditors table, so capturing it by reference stays valid
        // for as long as the connection lives.
        const auto changed = [this, &editor] { editorChanged(editor); };
        // The signal is chosen by the widget's actual class; for a missing control every cast
        // yields null and nothing is connected.
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto *box = qobject_cast<QCheckBox *>(widget))
            connect(box, &QCheckBox::toggled, this, changed);
        else if (auto *popup = qobject_cast<QComboBox *>(widget))
            connect(popup, &QComboBox::currentIndexChanged, this, changed);
    }
}

// Switches every dependent of remote management together. The interval pop-up and the copies
// recipient field also need their own check box ticked, so each is enabled only when both
// conditions hold.
void WManageConfiguration::enableRemoteManagementControls(bool on)
{
    for (const char *name : kRemoteManagementDependents) {
        if (QWidget *widget = control(QLatin1String(name)))
            widget->setEnabled(on);
    }
    if (QWidget *interval = control(QStringLiteral("PMRemoteManagementInterval")))
        interval->setEnabled(on && ticked(*this, "CBRemoteManagementRunAtIntervals"));
    if (QWidget *copies = control(QStringLiteral("TFCopiesOfCommandMailRepliesRecipient")))
        copies->setEnabled(on && ticked(*this, "CBSendCopiesOfCommandMailReplies"));
}

// ---- The editor pattern and the signs

void WManageConfiguration::switchSaveOn()
{
    if (QWidget *save = control(QStringLiteral("BBSave")))
        save->setEnabled(true);
}

// which is a set of Resets bits, e.g. ResetIncoming gives the POP check and mailbox clean-up
// buttons their idle captions and leaves the SMTP check's caption as it is.
void WManageConfiguration::resetCaptions(int which)
{
    const auto idle = [this](const char *button, const QString &caption) {
        if (auto *b = control<QAbstractButton>(QLatin1String(button)))
            b->setText(caption);
    };
    if (which & ResetIncoming) {
        idle("BBCheckConnectionPOP", SayBBCheckConnectionPOP());
        idle("BBCleanMailAccount", SayBBCleanMailAccount());
    }
    if (which & ResetOutgoing)
        idle("BBCheckConnectionSMTP", SayBBCheckConnectionSMTP());
}

// Writes the control's current value under its key in the shared configuration, and the control
// must exist.
void WManageConfiguration::writeEditor(const Editor &editor)
{
    SharedDictionary &config = App::ConfigDetails();
    const QString key = QLatin1String(editor.key);
    QWidget *widget = control(QLatin1String(editor.control));
    switch (editor.kind) {
    case EditorKind::Text:
        // Text is stored exactly as typed, including when it is empty.
        config.set(key, static_cast<QLineEdit *>(widget)->text());
        break;
    case EditorKind::Check:
        config.set(key, static_cast<QCheckBox *>(widget)->isChecked());
        break;
    case EditorKind::Popup:
        // With no selection (-1) the key keeps its previous value.
        if (const int chosen = static_cast<QComboBox *>(widget)->currentIndex(); chosen >= 0)
            config.set(key, chosen);
        break;
    case EditorKind::Interval:
        // The interval stores the row's tick count rather than the row, e.g. row 2 stores
        // kIntervalTicks[2].
        if (const int chosen = static_cast<QComboBox *>(widget)->currentIndex(); chosen >= 0)
            config.set(key, kIntervalTicks[chosen]);
        break;
    }
}

// The order matters: the key is written before the signs are evaluated, because evaluateSigns
// compares the typed addresses with the values stored in the configuration.
void WManageConfiguration::editorChanged(const Editor &editor)
{
    switchSaveOn();
    resetCaptions(editor.resets);
    writeEditor(editor);
    evaluateSigns();
}

// m_signs keeps the verdict under the sign's name, and MissingElements marks each listed key as
// missing when the sign refuses. The sign's canvas, when present, gets the refusal as its tooltip,
// cleared when acceptable, and is scheduled for a repaint.
void WManageConfiguration::setSign(const QString &sign, bool acceptable, const QStringList &keys,
                                   const QString &refusal)
{
    m_signs.insert(sign, acceptable);
    for (const QString &key : keys)
        MissingElements.insert(key, !acceptable);
    if (QWidget *canvas = control(sign)) {
        canvas->setToolTip(acceptable ? QString() : refusal);
        canvas->update();
    }
}

void WManageConfiguration::evaluateSigns()
{
    using namespace zelt::ui::settings;
    const SharedDictionary &config = App::ConfigDetails();
    // Each OtherAddress pairs the text typed into a field with the value stored under its key, so
    // one address can be compared with the other three.
    const auto other = [&](const char *field, const char *key) {
        return OtherAddress{text(*this, field), config.text(QLatin1String(key))};
    };
    const OtherAddress system = other("TFSystemMailAccountAddress", "SystemMailAccountAddress");
    const OtherAddress sender = other("TFMailFromAddress", "MailFromAddress");
    const OtherAddress admin = other("TFAdminEMailAddress", "AdminEMailAddress");
    const OtherAddress copies = other("TFCopiesOfCommandMailRepliesRecipient", "CopiesOfCommandMailRepliesRecipient");

    // Each address is checked against the other three. The second argument is true for three of
    // them and false only for the sender address.
    setSign(QStringLiteral("CSignTFSystemMailAccountAddress"),
            addressAcceptable(system.typed, true, {sender, admin, copies}), {QStringLiteral("SystemMailAccountAddress")});
    setSign(QStringLiteral("CSignTFAdminEMailAddress"), addressAcceptable(admin.typed, true, {system, sender, copies}),
            {QStringLiteral("AdminEMailAddress")});
    setSign(QStringLiteral("CSignTFMailFromAddress"), addressAcceptable(sender.typed, false, {system, admin, copies}),
            {QStringLiteral("MailFromAddress")});
    // The copies sign is acceptable whenever copies are not sent, whatever the recipient field
    // holds.
    setSign(QStringLiteral("CSignCBSendCopiesOfCommandMailReplies"),
            !ticked(*this, "CBSendCopiesOfCommandMailReplies") ||
                addressAcceptable(copies.typed, true, {system, sender, admin}),
            {QStringLiteral("CopiesOfCommandMailRepliesRecipient")});

    // A required field's sign depends only on its typed text.
    const auto required = [this](const char *sign, const char *field, const char *key) {
        setSign(QLatin1String(sign), requiredTextAcceptable(text(*this, field)), {QLatin1String(key)});
    };
    required("CSignTFPOPServerAddress", "TFPOPServerAddress", "POPServerAddress");
    required("CSignTFPOPUserName", "TFPOPUserName", "POPUserName");
    required("CSignTFSMTPServerAddress", "TFSMTPServerAddress", "SMTPServerAddress");
    required("CSignTFSMTPUserName", "TFSMTPUserName", "SMTPUserName");
    required("CSignTFSMTPPassword", "TFSMTPPassword", "SMTPPassword");
    // A connection sign that refuses the port says why.
    const auto connection = [this](const char *sign, const char *popup, const char *field,
                                   const char *methodKey, const char *portKey) {
        const QString port = text(*this, field);
        // The tooltip carries the out-of-range note only when serverPort turns the typed port into
        // 0; any other refusal of this sign gets an empty tooltip.
        setSign(QLatin1String(sign), methodAndPortAcceptable(row(*this, popup), port),
                {QLatin1String(methodKey), QLatin1String(portKey)},
                zelt::platform::mail::serverPort(port) != 0 ? QString() : SayConfiguration::PortOutOfRange());
    };
    connection("CSignPOPConnection", "PMPOPConnectionMethod", "TFPOPPort", "POPConnectionMethod", "POPPort");
    connection("CSignSMTPConnection", "PMSMTPConnectionMethod", "TFSMTPPort", "SMTPConnectionMethod",
               "SMTPPort");
    // The authentication type and the password are judged together under one sign.
    setSign(QStringLiteral("CSignPOPAuthentication"),
            authenticationAcceptable(row(*this, "PMPOPAuthenticationType"), text(*this, "TFPOPPassword")),
            {QStringLiteral("POPAuthenticationType"), QStringLiteral("POPPassword")});
}

// Reaches into the current main window, when there is one, and switches its remote list management
// button.
void WManageConfiguration::setRemoteManagementButton(bool enabled)
{
    if (WMain *main = WMain::current()) {
        if (QWidget *button = main->control(QStringLiteral("Tab1BBRemoteListManagement")))
            button->setEnabled(enabled);
    }
}

// ---- Editors with a handler of their own

void WManageConfiguration::methodChanged(const char *popup, const char *portField, const QString &plainPort,
                                         const QString &securePort)
{
    // The side effect comes first: row 0 fills in the plain port and any other row the secure one,
    // e.g. row 1 of the POP pop-up puts 995 into TFPOPPort. With no selection the port is left as
    // typed.
    switchSaveOn();
    const int chosen = row(*this, popup);
    // The port field's own change handling writes the port and sets the captions back.
    if (auto *port = control<QLineEdit>(QLatin1String(portField)); port && chosen >= 0)
        port->setText(chosen == 0 ? plainPort : securePort);
    // Both keys are written here whether or not setting the port's text raised a change of its
    // own.
    writeEditor(editorOf(popup));
    writeEditor(editorOf(portField));
    evaluateSigns();
}

void WManageConfiguration::PMPOPConnectionMethod_Change()
{
    methodChanged("PMPOPConnectionMethod", "TFPOPPort", QStringLiteral("110"), QStringLiteral("995"));
}

void WManageConfiguration::PMSMTPConnectionMethod_Change()
{
    methodChanged("PMSMTPConnectionMethod", "TFSMTPPort", QStringLiteral("25"), QStringLiteral("465"));
}

// The interval pop-up is not bound by bindEditors, so this named handler runs the generic pattern
// for it, with no captions reset.
void WManageConfiguration::PMRemoteManagementInterval_Change()
{
    editorChanged(editorOf("PMRemoteManagementInterval"));
}

// The shared body of the check-box handlers. It turns Save on, applies the box's effects with its
// new state, then writes its key and re-evaluates the signs. No tool-button captions are reset.
void WManageConfiguration::checkBoxChanged(const char *box, const std::function<void(bool on)> &effects)
{
    switchSaveOn();
    effects(ticked(*this, box));
    writeEditor(editorOf(box));
    evaluateSigns();
}

// Used when remote management or its runs at intervals are turned off, and the scheduler box is
// unticked along with them.
void WManageConfiguration::switchSchedulerOff()
{
    if (auto *scheduler = control<QCheckBox>(QStringLiteral("CBSchedulerStatus")))
        scheduler->setChecked(false);
}

void WManageConfiguration::CBRemoteManagementStatus_Action()
{
    checkBoxChanged("CBRemoteManagementStatus", [this](bool on) {
        enableRemoteManagementControls(on);
        setRemoteManagementButton(on);
        if (!on)
            switchSchedulerOff();
    });
}

void WManageConfiguration::CBRemoteManagementRunAtIntervals_Action()
{
    checkBoxChanged("CBRemoteManagementRunAtIntervals", [this](bool on) {
        if (QWidget *interval = control(QStringLiteral("PMRemoteManagementInterval")))
            interval->setEnabled(on);
        if (!on)
            switchSchedulerOff();
    });
}

void WManageConfiguration::CBSchedulerStatus_Action()
{
    checkBoxChanged("CBSchedulerStatus", [this](bool on) {
        // Unticking the scheduler changes nothing else, while ticking it also ticks the two boxes
        // it depends on.
        if (!on)
            return;
        // Each runs its own handler when it changes, as a click would.
        for (const char *name : {"CBRemoteManagementStatus", "CBRemoteManagementRunAtIntervals"}) {
            if (auto *box = control<QCheckBox>(QLatin1String(name)))
                box->setChecked(true);
        }
    });
}

void WManageConfiguration::CBSendCopiesOfCommandMailReplies_Action()
{
    checkBoxChanged("CBSendCopiesOfCommandMailReplies", [this](bool on) {
        if (QWidget *copies = control(QStringLiteral("TFCopiesOfCommandMailRepliesRecipient")))
            copies->setEnabled(on);
    });
}

void WManageConfiguration::BBNewsletter_Action()
{
    // Without an installed openUrlHook the click does nothing; with one, the newsletter page under
    // the maker's web server is opened.
    if (openUrlHook())
        openUrlHook()(App::MakerWebServer() + QStringLiteral("/Newsletter/"));
}
