/*
 * Tests the settings window and the rule functions behind its validating signs. Two plain tests
 * call the address, port and authentication rules directly. The rest open WManageConfiguration on
 * the SettingsWindowTest fixture and drive it through typed text, clicks and chosen pop-up rows.
 * They then read back App::ConfigDetails, the MissingElements map, the signs' states and the
 * questions noted by ModalScript. Edits write their keys at once, so most checks read the
 * configuration straight after an input.
 */
#include "settings_test_support.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "ui/common/controls.h"
#include "ui/settings/setting_rules.h"
#include "ui/settings/wconfig_add_domain.h"
#include "ui/settings/wmanage_configuration.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::test::ModalScript;
using zelt::test::SettingsWindowTest;
using zelt::test::click;
using zelt::test::textOf;
using zelt::test::typeInto;

namespace {

bool enabled(const WManageConfiguration &window, const char *name)
{
    // A missing control records a failure and counts as disabled, so a misspelled name cannot pass
    // silently.
    QWidget *widget = window.control(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget && widget->isEnabled();
}

bool checked(const WManageConfiguration &window, const char *name)
{
    auto *box = window.control<QCheckBox>(QLatin1String(name));
    EXPECT_TRUE(box) << name;
    return box && box->isChecked();
}

void choose(WManageConfiguration &window, const char *popup, int row)
{
    // setCurrentIndex emits the combo box's index-change signal, which the tests below show the
    // window handles as an edit.
    auto *menu = window.control<QComboBox>(QLatin1String(popup));
    ASSERT_TRUE(menu) << popup;
    menu->setCurrentIndex(row);
}

// A configuration every validating sign accepts.
void storeCompleteMailSettings()
{
    // All eight values are filled, and the two addresses differ, so no address sign has a clash to
    // report.
    auto &config = App::ConfigDetails();
    config.set(u"SystemMailAccountAddress"_s, u"list@example.org"_s);
    config.set(u"AdminEMailAddress"_s, u"owner@example.org"_s);
    config.set(u"POPServerAddress"_s, u"pop.example.org"_s);
    config.set(u"POPUserName"_s, u"list"_s);
    config.set(u"POPPassword"_s, u"secret"_s);
    config.set(u"SMTPServerAddress"_s, u"smtp.example.org"_s);
    config.set(u"SMTPUserName"_s, u"list"_s);
    config.set(u"SMTPPassword"_s, u"secret"_s);
}

TEST(SettingRules, addressPatternAndClashes)
{
    using namespace zelt::ui::settings;
    const struct
    {
        const char *address;
        bool acceptable;
    } addresses[] = {{"a.b-c_d@example.org", true}, {"Owner@Example.ORG", true}, {" a@example.org", false},
                     {"a@example.org ", false},     {"a+b@example.org", true},   {"a@b@example.org", false},
                     {"a@example", false},          {"", false},                  {"äb@example.org", false},
                     {"a..b@example.org", false},   {"\"a\"@example.org", false}};
    for (const auto &c : addresses)
        EXPECT_EQ(addressAcceptable(QString::fromUtf8(c.address), true, {}), c.acceptable) << c.address;

    const QList<OtherAddress> others = {{u"list@example.org"_s, u""_s}, {u""_s, u"OWNER@example.org"_s}};
    EXPECT_FALSE(addressAcceptable(u"List@Example.org"_s, true, others));
    EXPECT_FALSE(addressAcceptable(u"owner@example.org"_s, false, others));
    EXPECT_TRUE(addressAcceptable(u"other@example.org"_s, true, others));
    EXPECT_TRUE(addressAcceptable(QString(), false, others));
    EXPECT_FALSE(addressAcceptable(QString(), true, others));
}

TEST(SettingRules, portsAndAuthentication)
{
    using namespace zelt::ui::settings;
    const struct
    {
        int method;
        const char *port;
        bool acceptable;
    } cases[] = {{0, "110", true},   {1, "995", true},   {0, "0110", true}, {0, "143", true},
                 {1, "25", true},    {0, "", false},     {0, "5", false},   {0, "11a", false},
                 {0, " 110", false}, {0, "110 ", false}, {0, "-25", false}, {-1, "110", false}};
    for (const auto &c : cases)
        EXPECT_EQ(methodAndPortAcceptable(c.method, QString::fromLatin1(c.port)), c.acceptable)
            << c.method << " " << c.port;
    // A space counts as required text, and authentication type -1 is refused even with a password.
    EXPECT_TRUE(authenticationAcceptable(1, u"x"_s));
    EXPECT_FALSE(authenticationAcceptable(0, QString()));
    EXPECT_FALSE(authenticationAcceptable(-1, u"x"_s));
    EXPECT_TRUE(requiredTextAcceptable(u" "_s));
    EXPECT_FALSE(requiredTextAcceptable(QString()));
}

// Opening is no edit: no key changes, Save is off, page 1 is shown, and the window has its fixed size.
TEST_F(SettingsWindowTest, openingWritesNothingAndStartsWithSaveOff)
{
    // Both values are stored as if loaded before the window opens. The snapshot shows that opening
    // and closing write no key.
    App::ConfigDetails().set(u"POPPort"_s, u"1110"_s);
    App::ConfigDetails().set(u"MailArchiveCleanup"_s, u"3"_s); // as loaded from the settings database
    const QVariantMap before = App::ConfigDetails().snapshot();
    WManageConfiguration *window = WManageConfiguration::open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->buildProblems().isEmpty()) << window->buildProblems().join(u"; "_s).toStdString();
    EXPECT_EQ(App::ConfigDetails().snapshot(), before);
    EXPECT_FALSE(enabled(*window, "BBSave"));
    EXPECT_EQ(window->control<zelt::ui::TabPanel>(u"TabPanel1"_s)->value(), 0);
    EXPECT_EQ(window->centralWidget()->size(), QSize(700, 600));
    EXPECT_EQ(window->windowTitle(), u"General Software Configuration"_s);
    EXPECT_EQ(textOf(*window, u"TFPOPPort"_s), u"1110"_s);
    EXPECT_EQ(window->control<QComboBox>(u"PMMailArchiveCleanup"_s)->currentText(), u"180 days"_s);
    EXPECT_EQ(window->control<QComboBox>(u"PMMailPriority"_s)->currentText(), u"Normal priority"_s);
    EXPECT_EQ(window->control<QLineEdit>(u"TFPOPPassword"_s)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->control<QLineEdit>(u"TFSMTPPassword"_s)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(enabled(*window, "BBCheckConnectionPOPCancel"));
    EXPECT_FALSE(window->TimerThreadCheckConnection.isActive());

    // Every validating sign is judged at opening, also on pages never shown.
    EXPECT_TRUE(window->MissingElements.value(u"AdminEMailAddress"_s));
    EXPECT_TRUE(window->MissingElements.value(u"SystemMailAccountAddress"_s));
    // The default true makes an absent key fail, so the key must be present and false.
    EXPECT_FALSE(window->MissingElements.value(u"MailFromAddress"_s, true));
    EXPECT_FALSE(window->MissingElements.value(u"POPPort"_s, true));
    // MailArchiveCleanup has no sign, so opening adds no entry for it.
    EXPECT_FALSE(window->MissingElements.contains(u"MailArchiveCleanup"_s));
    // Closing without an edit asks the required-fields question only; "Ignore" closes, nothing stored.
    ModalScript answers({u"BBAction2"_s});
    EXPECT_TRUE(window->close());
    EXPECT_EQ(answers.answered(), QStringList{u"WGenericTwoButtonDialogue: Some required fields are missing !"_s});
    EXPECT_EQ(App::ConfigDetails().snapshot(), before);
}

// Stored values no row stands for choose no row, write nothing, and the window opens all the same.
TEST_F(SettingsWindowTest, storedValuesOutsideTheRowsChooseNoRow)
{
    auto &config = App::ConfigDetails();
    config.set(u"MailPriority"_s, u"7"_s);
    config.set(u"RemoteManagementInterval"_s, 12345);
    // Includes a text for a key whose other values are numbers, and -1 for the connection method.
    config.set(u"DatabaseBackupInterval"_s, u"x"_s);
    config.set(u"POPConnectionMethod"_s, -1);
    const QVariantMap before = config.snapshot();
    WManageConfiguration *window = WManageConfiguration::open();
    for (const char *popup : {"PMMailPriority", "PMRemoteManagementInterval", "PMDatabaseBackupInterval",
                              "PMPOPConnectionMethod"})
        EXPECT_EQ(window->control<QComboBox>(QLatin1String(popup))->currentIndex(), -1) << popup;
    EXPECT_EQ(config.snapshot(), before);
    // The method chosen by no row is judged missing even though nothing was written.
    EXPECT_TRUE(window->MissingElements.value(u"POPConnectionMethod"_s));
}

// Each edit writes its key at once, switches Save on and re-judges the signs; the address signs judge
// each other, so one edit updates all four.
TEST_F(SettingsWindowTest, editsWriteTheirKeysAndSignsFollow)
{
    // With every value complete, each sign starts acceptable, which the check below confirms.
    storeCompleteMailSettings();
    WManageConfiguration *window = WManageConfiguration::open();
    EXPECT_FALSE(std::any_of(window->MissingElements.cbegin(), window->MissingElements.cend(),
                             [](bool v) { return v; }));

    // The rows run in order on the same window: each pair first makes a sign refuse, then accept
    // again, starting from the text the row before left.
    const struct
    {
        const char *field, *text, *sign;
        bool acceptable;
        QStringList keys;
    } cases[] = {
        {"TFPOPPort", "99999", "CSignPOPConnection", false, {u"POPConnectionMethod"_s, u"POPPort"_s}},
        {"TFPOPPort", "0110", "CSignPOPConnection", true, {u"POPConnectionMethod"_s, u"POPPort"_s}},
        {"TFSMTPPort", "25 ", "CSignSMTPConnection", false, {u"SMTPConnectionMethod"_s, u"SMTPPort"_s}},
        {"TFSMTPPort", "587", "CSignSMTPConnection", true, {u"SMTPConnectionMethod"_s, u"SMTPPort"_s}},
        {"TFPOPPassword",
         "",
         "CSignPOPAuthentication",
         false,
         {u"POPAuthenticationType"_s, u"POPPassword"_s}},
        {"TFPOPPassword",
         "x",
         "CSignPOPAuthentication",
         true,
         {u"POPAuthenticationType"_s, u"POPPassword"_s}},
        {"TFSMTPUserName", "", "CSignTFSMTPUserName", false, {u"SMTPUserName"_s}},
        {"TFSMTPUserName", " ", "CSignTFSMTPUserName", true, {u"SMTPUserName"_s}},
        {"TFMailFromAddress", "not an address", "CSignTFMailFromAddress", false, {u"MailFromAddress"_s}},
        {"TFMailFromAddress", "", "CSignTFMailFromAddress", true, {u"MailFromAddress"_s}},
        {"TFAdminEMailAddress",
         "LIST@example.org",
         "CSignTFAdminEMailAddress",
         false,
         {u"AdminEMailAddress"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = \"" + c.text + "\"");
        typeInto(*window, QLatin1String(c.field), QLatin1String(c.text));
        EXPECT_EQ(window->signAcceptable(QLatin1String(c.sign)), c.acceptable);
        for (const QString &key : c.keys)
            EXPECT_EQ(window->MissingElements.value(key, !c.acceptable), !c.acceptable) << key.toStdString();
        EXPECT_TRUE(enabled(*window, "BBSave"));
    }
    // The administrator now repeats the system address: both address signs turn red at once.
    EXPECT_FALSE(window->signAcceptable(u"CSignTFSystemMailAccountAddress"_s));
    EXPECT_EQ(App::ConfigDetails().text(u"AdminEMailAddress"_s), u"LIST@example.org"_s);
    // The single space is stored as typed, without trimming.
    EXPECT_EQ(App::ConfigDetails().text(u"SMTPUserName"_s), u" "_s);

    // The copies sign judges the recipient only while forwarding is ticked.
    window->control<QCheckBox>(u"CBRemoteManagementStatus"_s)->click();
    // Ticking forwarding enables the empty recipient field, which is then judged missing.
    // Unticking drops the judgement and disables the field again.
    window->control<QCheckBox>(u"CBSendCopiesOfCommandMailReplies"_s)->click();
    EXPECT_TRUE(enabled(*window, "TFCopiesOfCommandMailRepliesRecipient"));
    EXPECT_TRUE(window->MissingElements.value(u"CopiesOfCommandMailRepliesRecipient"_s));
    window->control<QCheckBox>(u"CBSendCopiesOfCommandMailReplies"_s)->click();
    EXPECT_FALSE(window->MissingElements.value(u"CopiesOfCommandMailRepliesRecipient"_s, true));
    EXPECT_FALSE(enabled(*window, "TFCopiesOfCommandMailRepliesRecipient"));
}

// The connection signs take a port only by the one port rule, a whole number from 1 to 65535, and a
// refused port says why on its sign; nothing above the range is taken as a port it would wrap onto.
TEST_F(SettingsWindowTest, theConnectionSignsRefuseEveryPortOutsideTheRange)
{
    storeCompleteMailSettings();
    WManageConfiguration *window = WManageConfiguration::open();
    // A one-digit port is no port for the field (a typing slip), though it is in the range.
    const struct
    {
        const char *port;
        bool acceptable;
        bool outOfRange;
    } cases[] = {{"0", false, true},     {"1", false, false},    {"25", true, false}, {"65535", true, false},
                 {"65536", false, true}, {"65561", false, true}, {"99999", false, true},
                 {"-1", false, true},    {"", false, true},      {"25a", false, true}};
    // Both port fields run the same table against their own sign and key.
    for (const auto &[field, sign, key] : {std::tuple{"TFPOPPort", "CSignPOPConnection", "POPPort"},
                                           std::tuple{"TFSMTPPort", "CSignSMTPConnection", "SMTPPort"}}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(field) + " = \"" + c.port + "\"");
            typeInto(*window, QLatin1String(field), QLatin1String(c.port));
            // The typed text is stored exactly, whether the sign accepts it or not.
            EXPECT_EQ(App::ConfigDetails().text(QLatin1String(key)), QLatin1String(c.port));
            EXPECT_EQ(window->signAcceptable(QLatin1String(sign)), c.acceptable);
            EXPECT_EQ(window->MissingElements.value(QLatin1String(key)), !c.acceptable);
            EXPECT_EQ(window->control(QLatin1String(sign))->toolTip(),
                      c.outOfRange ? u"The port must be a whole number from 1 to 65535."_s : QString());
        }
    }
}

// A connection method puts its port into the field; a port typed afterwards stays. Edits of the server
// fields put the idle captions back on the tool buttons of their server.
TEST_F(SettingsWindowTest, methodsSetTheirPortsAndEditsResetTheToolCaptions)
{
    WManageConfiguration *window = WManageConfiguration::open();
    auto &config = App::ConfigDetails();
    // The custom port is typed before the method is chosen. Choosing method 1 then replaces it
    // with 995, while a port typed afterwards is kept.
    typeInto(*window, u"TFPOPPort"_s, u"1110"_s);
    choose(*window, "PMPOPConnectionMethod", 1);
    EXPECT_EQ(textOf(*window, u"TFPOPPort"_s), u"995"_s);
    EXPECT_EQ(config.text(u"POPPort"_s), u"995"_s);
    EXPECT_EQ(config.integer(u"POPConnectionMethod"_s), 1);
    typeInto(*window, u"TFPOPPort"_s, u"1110"_s);
    EXPECT_EQ(config.text(u"POPPort"_s), u"1110"_s);
    choose(*window, "PMSMTPConnectionMethod", 1);
    EXPECT_EQ(config.text(u"SMTPPort"_s), u"465"_s);
    EXPECT_EQ(config.integer(u"SMTPConnectionMethod"_s), 1);

    // The captions are overwritten to see which ones an edit puts back. A POP field resets only
    // the POP check and the account clean-up, and the system address resets the SMTP check.
    for (const char *button : {"BBCheckConnectionPOP", "BBCheckConnectionSMTP", "BBCleanMailAccount"})
        window->control<QAbstractButton>(QLatin1String(button))->setText(u"result"_s);
    typeInto(*window, u"TFPOPUserName"_s, u"u"_s);
    EXPECT_EQ(textOf(*window, u"BBCheckConnectionPOP"_s), WManageConfiguration::SayBBCheckConnectionPOP());
    EXPECT_EQ(textOf(*window, u"BBCleanMailAccount"_s), WManageConfiguration::SayBBCleanMailAccount());
    EXPECT_EQ(textOf(*window, u"BBCheckConnectionSMTP"_s), u"result"_s);
    typeInto(*window, u"TFSystemMailAccountAddress"_s, u"a@b.cd"_s);
    EXPECT_EQ(textOf(*window, u"BBCheckConnectionSMTP"_s), WManageConfiguration::SayBBCheckConnectionSMTP());

    // This pop-up stores a value for its row (216000 for row 5), while the archive clean-up stores
    // the row number itself, 4 for row 4.
    choose(*window, "PMRemoteManagementInterval", 5);
    EXPECT_EQ(config.integer(u"RemoteManagementInterval"_s), 216000);
    choose(*window, "PMMailArchiveCleanup", 4);
    EXPECT_EQ(config.value(u"MailArchiveCleanup"_s), QVariant(4));
}

// The switches of the remote-management page: the state at opening comes from the stored values, and
// ticking or unticking one box has the full effect on the others and on the main window's button.
TEST_F(SettingsWindowTest, remoteManagementSwitchesAndTheirStateAtOpening)
{
    auto &config = App::ConfigDetails();
    config.set(u"ForwardAllMails"_s, u"True"_s);
    config.set(u"ScheduledRedidazaStatus"_s, u"True"_s); // breaks the scheduler rule: shown as stored
    {
        // The stored values are shown as they are: the scheduler is ticked with remote management
        // off, the controls that depend on it are disabled, and the rule-breaking value is not
        // rewritten.
        WManageConfiguration *window = WManageConfiguration::open();
        EXPECT_TRUE(checked(*window, "CBSchedulerStatus"));
        EXPECT_FALSE(checked(*window, "CBRemoteManagementStatus"));
        for (const char *name : {"CBRemoteManagementRunAtStartup", "LBDeclinedMailDomains", "BBDeclinedMailDomainsAdd",
                                 "PMRemoteManagementInterval", "TFCopiesOfCommandMailRepliesRecipient"})
            EXPECT_FALSE(enabled(*window, name)) << name;
        EXPECT_TRUE(enabled(*window, "CBSchedulerStatus"));
        EXPECT_TRUE(enabled(*window, "CBDeleteUnreliableUsers"));
        EXPECT_TRUE(config.boolean(u"ScheduledRedidazaStatus"_s));
        delete window;
    }
    // From here on every switch starts off, so each click's effects can be traced alone.
    config.set(u"ScheduledRedidazaStatus"_s, false);
    config.set(u"ForwardAllMails"_s, false);
    WManageConfiguration *window = WManageConfiguration::open();
    // Ticking the scheduler also ticks remote management and run-at-intervals and enables the
    // interval and "+". The copies recipient stays disabled because copies are not ticked.
    window->control<QCheckBox>(u"CBSchedulerStatus"_s)->click();
    EXPECT_TRUE(checked(*window, "CBRemoteManagementStatus"));
    EXPECT_TRUE(checked(*window, "CBRemoteManagementRunAtIntervals"));
    EXPECT_TRUE(enabled(*window, "PMRemoteManagementInterval"));
    EXPECT_TRUE(enabled(*window, "BBDeclinedMailDomainsAdd"));
    EXPECT_FALSE(enabled(*window, "TFCopiesOfCommandMailRepliesRecipient"));
    EXPECT_TRUE(config.boolean(u"ScheduledRedidazaStatus"_s));
    EXPECT_TRUE(config.boolean(u"RemoteManagementStatus"_s));
    EXPECT_TRUE(config.boolean(u"RemoteManagementRunAtIntervals"_s));

    // Unticking run-at-intervals unticks the scheduler and disables the interval, while remote
    // management stays on.
    window->control<QCheckBox>(u"CBRemoteManagementRunAtIntervals"_s)->click();
    EXPECT_FALSE(checked(*window, "CBSchedulerStatus"));
    EXPECT_FALSE(config.boolean(u"ScheduledRedidazaStatus"_s, true));
    EXPECT_FALSE(enabled(*window, "PMRemoteManagementInterval"));
    EXPECT_TRUE(checked(*window, "CBRemoteManagementStatus"));

    // With the scheduler on again, switching remote management off takes the scheduler and the
    // copies box with it. Switching it back on does not tick the scheduler again.
    window->control<QCheckBox>(u"CBSchedulerStatus"_s)->click();
    window->control<QCheckBox>(u"CBRemoteManagementStatus"_s)->click();
    EXPECT_FALSE(checked(*window, "CBSchedulerStatus"));
    EXPECT_FALSE(config.boolean(u"RemoteManagementStatus"_s, true));
    EXPECT_FALSE(enabled(*window, "CBSendCopiesOfCommandMailReplies"));
    window->control<QCheckBox>(u"CBRemoteManagementStatus"_s)->click();
    EXPECT_FALSE(checked(*window, "CBSchedulerStatus"));
}

// The remote-management switch drives the main window's start-page button at once, and discarding the
// edits brings the button back in line with the stored setting.
TEST_F(SettingsWindowTest, remoteManagementSwitchDrivesTheStartPageButton)
{
    // The main window is created so its start-page button exists, and it is disabled first so that
    // the switch visibly enables it.
    WMain main;
    QWidget *start = main.control(u"Tab1BBRemoteListManagement"_s);
    ASSERT_TRUE(start);
    start->setEnabled(false);
    WManageConfiguration *window = WManageConfiguration::open();
    window->control<QCheckBox>(u"CBRemoteManagementStatus"_s)->click();
    EXPECT_TRUE(start->isEnabled());
    // Both questions Close brings up here are answered with BBAction2.
    ModalScript ignore({u"BBAction2"_s, u"BBAction2"_s});
    click(*window, "BBClose");
    EXPECT_FALSE(WManageConfiguration::current());
    EXPECT_FALSE(App::ConfigDetails().boolean(u"RemoteManagementStatus"_s, true));
    EXPECT_FALSE(start->isEnabled());
}

// Save stores the configuration and closes without a question when nothing is missing; with something
// missing it stores all the same and asks; Close after edits asks to save and "Ignore" brings back the
// stored values.
TEST_F(SettingsWindowTest, saveAndCloseQuestions)
{
    storeCompleteMailSettings();
    // The complete values are saved first, so that Save in the first block finds nothing missing.
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    {
        WManageConfiguration *window = WManageConfiguration::open();
        typeInto(*window, u"TFMailOrganization"_s, u"Studio"_s);
        // A script with no buttons cancels any question that comes up. None is expected here.
        ModalScript none;
        click(*window, "BBSave");
        EXPECT_TRUE(none.answered().isEmpty()) << none.answered().join(u"; "_s).toStdString();
        EXPECT_FALSE(WManageConfiguration::current());
        // The in-memory value is changed before reloading, so only the stored value can bring
        // "Studio" back.
        App::ConfigDetails().set(u"MailOrganization"_s, u"changed in memory"_s);
        ASSERT_TRUE(MyIdentity::ConfigLoad());
        EXPECT_EQ(App::ConfigDetails().text(u"MailOrganization"_s), u"Studio"_s);
    }
    {
        WManageConfiguration *window = WManageConfiguration::open();
        typeInto(*window, u"TFPOPServerAddress"_s, QString());
        // "Go back to the settings window..." keeps it open with Save on.
        ModalScript goBack({u"BBAction1"_s});
        click(*window, "BBSave");
        EXPECT_EQ(goBack.answered(), QStringList{u"WGenericTwoButtonDialogue: Some required fields are missing !"_s});
        // BBAction1 keeps the window open, so the next block carries on with this same window.
        ASSERT_EQ(WManageConfiguration::current(), window);
        EXPECT_TRUE(enabled(*window, "BBSave"));
        ASSERT_TRUE(MyIdentity::ConfigLoad());
        EXPECT_EQ(App::ConfigDetails().text(u"POPServerAddress"_s), QString()); // stored all the same
    }
    {
        WManageConfiguration *window = WManageConfiguration::current();
        // The server is typed back in memory only. Ignoring on Close reloads the stored values:
        // "Studio" and the empty server that Save stored in the previous block.
        typeInto(*window, u"TFPOPServerAddress"_s, u"pop.example.org"_s);
        typeInto(*window, u"TFMailOrganization"_s, u"unsaved"_s);
        ModalScript ignore({u"BBAction2"_s});
        click(*window, "BBClose");
        EXPECT_EQ(ignore.answered(), QStringList{u"WGenericTwoButtonDialogue: Do you want to save your changes ?"_s});
        EXPECT_FALSE(WManageConfiguration::current());
        EXPECT_EQ(App::ConfigDetails().text(u"MailOrganization"_s), u"Studio"_s);
        EXPECT_EQ(App::ConfigDetails().text(u"POPServerAddress"_s), QString());
    }
}

// The tasks menu: the dividers do nothing, a declined confirmation changes nothing, and a factory
// reset stores the defaults and reopens the window without questions, with Save off.
TEST_F(SettingsWindowTest, tasksMenuResetReopensWithoutQuestions)
{
    App::ConfigDetails().set(u"MailOrganization"_s, u"Studio"_s);
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    WManageConfiguration *window = WManageConfiguration::open();
    auto *tasks = window->control<zelt::ui::MenuButton>(u"BBTasks"_s);
    ASSERT_TRUE(tasks);
    // Eight actions, where rows 2 and 5 are the dividers checked below and row 1 is the reset.
    ASSERT_EQ(tasks->menu()->actions().size(), 8);
    EXPECT_EQ(tasks->menu()->actions().at(1)->text(), u"Reset to factory default settings..."_s);
    // The rows between the groups are dividers, not rows one can choose.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(tasks->menu()->actions().at(row)->isSeparator(), row == 2 || row == 5) << row;

    typeInto(*window, u"TFMailOrganization"_s, u"edited"_s);
    {
        ModalScript none;
        // Running the task on divider row 2 brings up no question and changes nothing.
        tasks->setMenuValue(2);
        window->BBTasks_Action();
        EXPECT_TRUE(none.answered().isEmpty());
    }
    {
        ModalScript cancel({u"BBAction2"_s});
        // Declining the reset keeps the same window and the unsaved edit.
        tasks->setMenuValue(1);
        window->BBTasks_Action();
        EXPECT_EQ(cancel.answered(), QStringList{u"WGenericTwoButtonDialogue: Are you sure ?"_s});
        EXPECT_EQ(WManageConfiguration::current(), window);
        EXPECT_EQ(App::ConfigDetails().text(u"MailOrganization"_s), u"edited"_s);
    }
    // Confirming shows the completion notice and replaces the window with a new one, whose
    // organization field is empty and whose Save is off.
    ModalScript proceed({u"BBAction1"_s, u"BBAction"_s});
    tasks->setMenuValue(1);
    window->BBTasks_Action();
    EXPECT_EQ(proceed.answered(), (QStringList{u"WGenericTwoButtonDialogue: Are you sure ?"_s,
                                               u"WGenericOneButtonDialogue: Task completed..."_s}));
    WManageConfiguration *reopened = WManageConfiguration::current();
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened, window);
    EXPECT_EQ(textOf(*reopened, u"TFMailOrganization"_s), QString());
    EXPECT_FALSE(enabled(*reopened, "BBSave"));
    // The value in memory is changed before reloading, so the empty text can only come from the
    // stored defaults.
    App::ConfigDetails().set(u"MailOrganization"_s, u"memory"_s);
    ASSERT_TRUE(MyIdentity::ConfigLoad());
    EXPECT_EQ(App::ConfigDetails().text(u"MailOrganization"_s), QString());
}

// An imported file that names another outgoing server brings it without the owner's password: the
// reopened window shows that password as missing, as on a fresh installation, while the incoming
// account, which the file leaves as it is, keeps its own.
TEST_F(SettingsWindowTest, importingAnotherOutgoingServerShowsItsPasswordAsMissing)
{
    storeCompleteMailSettings();
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    const QString file = home.filePath(u"elsewhere.db"_s);
    QString error;
    // The file names the identity, the outgoing server, port and user, but no password and no
    // incoming-account key.
    ASSERT_TRUE(MyIdentity::WriteSettingsFile(file,
                                              {{u"ID"_s, MyIdentity::FullName()},
                                               {u"SMTPServerAddress"_s, u"mx.elsewhere.example"_s},
                                               {u"SMTPPort"_s, u"587"_s},
                                               {u"SMTPUserName"_s, u"list"_s}},
                                              &error))
        << error.toStdString();
    WManageConfiguration *window = WManageConfiguration::open();
    // The default true makes an absent key fail: before the import, the outgoing password must be
    // present and not missing.
    EXPECT_FALSE(window->MissingElements.value(u"SMTPPassword"_s, true));

    // The steps run in order: BBAction1 confirms, the file dialog gets the written file, then the
    // notice is closed. The third noted window is the notice. value(2) gives an empty text instead
    // of failing if fewer windows came up.
    ModalScript answers({u"BBAction1"_s});
    answers.then([&file](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        dialog->selectFile(file);
        static_cast<QDialog *>(dialog)->accept();
    });
    answers.then([](QWidget *modal) { modal->findChild<QAbstractButton *>(u"BBAction"_s)->click(); });
    auto *tasks = window->control<zelt::ui::MenuButton>(u"BBTasks"_s);
    ASSERT_TRUE(tasks);
    tasks->setMenuValue(7);
    ASSERT_EQ(tasks->menu()->actions().at(7)->text(), u"Import configuration (load AppSettings.db)..."_s);
    window->BBTasks_Action();
    EXPECT_EQ(answers.answered().value(2), u"WGenericOneButtonDialogue: Task completed..."_s)
        << answers.answered().join(u"; "_s).toStdString();

    WManageConfiguration *reopened = WManageConfiguration::current();
    ASSERT_TRUE(reopened);
    ASSERT_NE(reopened, window);
    EXPECT_EQ(textOf(*reopened, u"TFSMTPServerAddress"_s), u"mx.elsewhere.example"_s);
    // The outgoing password is empty and missing, while the incoming password kept its stored
    // "secret".
    EXPECT_EQ(textOf(*reopened, u"TFSMTPPassword"_s), QString());
    EXPECT_TRUE(reopened->MissingElements.value(u"SMTPPassword"_s));
    EXPECT_EQ(textOf(*reopened, u"TFPOPPassword"_s), u"secret"_s);
    EXPECT_FALSE(reopened->MissingElements.value(u"POPPassword"_s, true));
}

// The settings import takes a value only in a form the window stores (MyIdentity::StorableValue): it
// takes whatever a pop-up's rows and the fields' longest texts write, and no row past the last one nor
// a longer text. A port field's text is taken only when it is a port, as its sign says.
TEST_F(SettingsWindowTest, theImportTakesEveryValueTheWindowStoresAndNoOther)
{
    WManageConfiguration *window = WManageConfiguration::open();
    auto &config = App::ConfigDetails();
    // ValueText turns the stored value into text, and StorableValue judges that text for the key.
    const auto storable = [&config](const QString &key) {
        return MyIdentity::StorableValue(key, MyIdentity::ValueText(config.value(key)));
    };
    int popups = 0;
    for (QComboBox *popup : window->findChildren<QComboBox *>()) {
        // The object name is "PM" followed by the configuration key.
        const QString key = popup->objectName().mid(2); // "PM" and the key
        ASSERT_TRUE(App::KnownConfigurationKeys().contains(key)) << popup->objectName().toStdString();
        ++popups;
        // Choosing each row writes its value, and every written value must be storable.
        for (int row = popup->count() - 1; row >= 0; --row) {
            popup->setCurrentIndex(row);
            EXPECT_TRUE(storable(key)) << key.toStdString() << " row " << row;
        }
        EXPECT_FALSE(MyIdentity::StorableValue(key, u"-1"_s)) << key.toStdString();
        // This pop-up's rows write values other than their indices, so its row count as text would
        // not be a row past its last.
        if (key != u"RemoteManagementInterval"_s) {
            EXPECT_FALSE(MyIdentity::StorableValue(key, QString::number(popup->count())))
                << key.toStdString();
        }
    }
    EXPECT_EQ(popups, 8);

    int fields = 0;
    for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
        if (!field->objectName().startsWith(u"TF"_s))
            continue;
        const QVariantMap before = config.snapshot();
        // 40000 characters is far past the limit. The stored text is cut to kSettingTextMaxLength,
        // the longest text a field writes.
        field->setText(QString(40000, u'x'));
        QStringList written;
        // Comparing with the snapshot finds the one key this field wrote, and exactly one key must
        // change.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (config.value(it.key()) != it.value())
                written.append(it.key());
        }
        ASSERT_EQ(written.size(), 1) << field->objectName().toStdString();
        ++fields;
        const QString key = written.constFirst();
        EXPECT_EQ(config.text(key).size(), MyIdentity::kSettingTextMaxLength) << key.toStdString();
        const bool port = key == u"POPPort"_s || key == u"SMTPPort"_s;
        // The longest text is storable for every field except the ports, where such a text is no
        // port.
        EXPECT_EQ(storable(key), !port) << key.toStdString();
        // One character more than a field can write is refused for every key.
        EXPECT_FALSE(MyIdentity::StorableValue(key, config.text(key) + u'x')) << key.toStdString();
    }
    EXPECT_EQ(fields, 19);
}

// The declined-domains list: entries come from the sheet, which lets only valid entries out; the close
// box cancels; deleting asks first and disables "-" whatever the answer; the stored text never gets an
// empty piece.
TEST_F(SettingsWindowTest, declinedDomainsListAndItsSheet)
{
    auto &config = App::ConfigDetails();
    config.set(u"RemoteManagementStatus"_s, true);
    // The stored text has an empty piece between its two domains.
    config.set(u"DeclinedMailDomains"_s, u"a.b||c-d"_s);
    WManageConfiguration *window = WManageConfiguration::open();
    auto *list = window->control<zelt::ui::ListBox>(u"LBDeclinedMailDomains"_s);
    // The stored empty piece declines nothing and is not shown.
    ASSERT_EQ(list->records()->rowCount(), 2);
    // A row selected before an addition stays selected after it, and "-" stays on.
    list->setSelectedRow(1);
    ASSERT_TRUE(enabled(*window, "BBDeclinedMailDomainsDelete"));

    {
        ModalScript sheet;
        // Invalid characters disable the add button and explain why, an empty field disables it
        // too, and a valid entry enables it with the explanation cleared.
        sheet.then([](QWidget *modal) {
            auto *field = modal->findChild<QLineEdit *>(u"TFListEntry"_s);
            auto *add = modal->findChild<QAbstractButton *>(u"BBAction1"_s);
            QTest::keyClicks(field, u"bad entry"_s);
            EXPECT_FALSE(add->isEnabled());
            EXPECT_EQ(modal->findChild<QLabel *>(u"STVerifyRecordLabelResults"_s)->text(),
                      u"The key field contains invalid chars."_s);
            field->clear();
            EXPECT_FALSE(add->isEnabled());
            QTest::keyClicks(field, u"mail-list.test_1"_s);
            EXPECT_TRUE(add->isEnabled());
            EXPECT_EQ(modal->findChild<QLabel *>(u"STVerifyRecordLabelResults"_s)->text(), QString());
            add->click();
        });
        click(*window, "BBDeclinedMailDomainsAdd");
        ASSERT_EQ(sheet.answered().size(), 1);
    }
    // The new entry is appended and the empty piece is dropped from the stored text.
    EXPECT_EQ(config.text(u"DeclinedMailDomains"_s), u"a.b|c-d|mail-list.test_1"_s);
    EXPECT_TRUE(enabled(*window, "BBSave"));
    EXPECT_EQ(list->selectedRow(), 1);
    EXPECT_EQ(list->records()->text(2, 0), u"mail-list.test_1"_s);
    EXPECT_TRUE(enabled(*window, "BBDeclinedMailDomainsDelete"));
    {
        ModalScript closeBox;
        closeBox.then([](QWidget *modal) { modal->close(); });
        // Closing the sheet with its close box returns "*2" and adds no row, as the unchanged
        // count of 3 shows.
        EXPECT_EQ(WConfigAddDomain::ShowMe(window), u"*2"_s);
    }
    EXPECT_EQ(list->records()->rowCount(), 3);

    list->setSelectedRow(0);
    EXPECT_TRUE(enabled(*window, "BBDeclinedMailDomainsDelete"));
    {
        // A declined deletion removes nothing, yet "-" ends disabled, as it does after an answer
        // that deletes.
        ModalScript cancel({u"BBAction2"_s});
        click(*window, "BBDeclinedMailDomainsDelete");
    }
    EXPECT_FALSE(enabled(*window, "BBDeclinedMailDomainsDelete"));
    EXPECT_EQ(list->records()->rowCount(), 3);
    // Deleting row 2 removes the entry added above, which brings back the stored text without the
    // empty piece.
    list->setSelectedRow(2);
    {
        ModalScript confirm({u"BBAction1"_s});
        click(*window, "BBDeclinedMailDomainsDelete");
    }
    EXPECT_EQ(config.text(u"DeclinedMailDomains"_s), u"a.b|c-d"_s);
}

// The reply queue: the count and the deletion in one transaction; a failed statement leaves the caption
// and logs.
TEST_F(SettingsWindowTest, replyQueueCleanUp)
{
    zelt::sql::Connection &archive = App::DBMailArchive();
    // Five queued replies, so the success caption can report a count.
    for (int i = 0; i < 5; ++i)
        insert(archive, "CommandMails",
               {{u"Identifier"_s, QString::number(i)}, {u"RawMessage"_s, u"x"_s}, {u"AdditionDate"_s, u"2024-01-01 00:00:00"_s}});
    WManageConfiguration *window = WManageConfiguration::open();
    {
        // Declining the question leaves all five replies.
        ModalScript declined({u"BBAction2"_s});
        click(*window, "BBCleanCommandMailDatabase");
    }
    EXPECT_EQ(archive.count(u"SELECT COUNT(*) FROM CommandMails"_s), 5);
    {
        ModalScript proceed({u"BBAction1"_s});
        click(*window, "BBCleanCommandMailDatabase");
    }
    EXPECT_EQ(textOf(*window, u"BBCleanCommandMailDatabase"_s), u"The internal mail has been cleaned up (5 records)."_s);
    EXPECT_EQ(archive.count(u"SELECT COUNT(*) FROM CommandMails"_s), 0);
    {
        // A second clean-up finds the table empty and reports that there are no records.
        ModalScript proceed({u"BBAction1"_s});
        click(*window, "BBCleanCommandMailDatabase");
    }
    EXPECT_EQ(textOf(*window, u"BBCleanCommandMailDatabase"_s),
              u"The internal mail database doesn't contain any records."_s);

    // With the table dropped, the clean-up statement fails. The caption keeps the text from the
    // click before, the button stays usable and no transaction is left open.
    ASSERT_TRUE(archive.execute(u"DROP TABLE CommandMails"_s));
    ASSERT_TRUE(archive.commit());
    {
        ModalScript proceed({u"BBAction1"_s});
        click(*window, "BBCleanCommandMailDatabase");
    }
    EXPECT_EQ(textOf(*window, u"BBCleanCommandMailDatabase"_s),
              u"The internal mail database doesn't contain any records."_s);
    EXPECT_TRUE(enabled(*window, "BBCleanCommandMailDatabase"));
    EXPECT_FALSE(archive.inTransaction());
}

} // namespace
