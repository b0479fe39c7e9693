/*
 * Describes, as constant tables, every control of the settings window and of its add-domain sheet,
 * and hands each table out whole through its accessor function. Each ControlRow names a control,
 * its kind and its container: "window", a page of TabPanel1 given as "TabPanel1 page N", or
 * another control's name. It then gives the geometry, tab number, initial state, text, event names
 * and, for tab panels, popup menus and list boxes, their rows or list settings. Texts are kept as
 * getter functions rather than finished strings, so a text is only obtained when the getter is
 * called. The one exception is a literal such as "+", which is passed as it stands. Nothing here
 * builds a widget; the tables are only data for whatever code walks them.
 */
#include "ui/settings/settings_layout.h"

#include "texts/say1.h"
#include "texts/say_configuration.h"
#include "texts/say_project.h"
#include "ui/settings/wmanage_configuration_texts.h"

namespace zelt::ui::layout {

namespace {

namespace W = zelt::ui::settings_texts::window;
namespace Sheet = zelt::ui::settings_texts::add_domain_sheet;

// A grey given as a plain 0xRRGGBB value. LScheduler, LNewsletter, LBackupInfo and the sheet's
// Tab4STRecordLabelNotes use it as their .textColor, so all four secondary notes share this one
// grey.
constexpr QRgb kGrey = 0x606060;
// The light fill of Tab0Rectangel1, the box on page 4 that contains the three BBRestoreBackup
// buttons. No other row uses it.
constexpr QRgb kRestoreBox = 0xC8C8C8;

// Captions of TabPanel1's four pages, in page order: the getter at index i names "TabPanel1 page
// i+1". Page 4 takes its caption from SayConfiguration::Tab0, while its controls carry "Tab0" in
// their names, so a control's name does not give its page number; the .in text does. Adding a page
// means adding a caption here and using the new page number in .in.
const TextGetter kPages[] = {&W::SayTab1, &W::SayTab2, &W::SayTab3, &SayConfiguration::Tab0};
// Rows shared by PMPOPConnectionMethod and PMSMTPConnectionMethod: row 0 is the plain method and
// row 1 the secure one. The chosen row index is what methodAndPortAcceptable checks, and only for
// being 0 or more. Because both popups point at this one array, a row added here appears in both.
const TextGetter kMethodRows[] = {&W::SayNormal, &W::SaySecure};
// Rows of PMPOPAuthenticationType. Row 0 reuses the same getter as the method popups' row 0
// (W::SayNormal), so both show the same text; row 1 is the APOP entry. authenticationAcceptable
// passes only when a row index of 0 or more is chosen and the password is non-empty.
const TextGetter kAuthenticationRows[] = {&W::SayNormal, &W::SayAPOP};
// Three rows for PMMailPriority, from low at row 0 to high at row 2. The row a stored priority
// selects therefore depends on this order.
const TextGetter kPriorityRows[] = {&W::SayPriorityLow, &W::SayPriorityNormal, &W::SayPriorityHigh};
// The six rows of PMRemoteManagementInterval on page 3, in the order of their getters. Reordering
// them changes which text a given row index shows.
const TextGetter kIntervalRows[] = {&W::Say10Minutes, &W::Say20Minutes, &W::Say30Minutes,
                                    &W::Say40Minutes, &W::Say50Minutes, &W::Say60Minutes};
// Four rows for PMRemoteListActionAuthenticationPeriod on page 3. The getters here are separate
// functions from the similarly named ones in kBackupRows and kArchiveRows, but each list points at
// them directly, so editing one getter's text changes every list that contains it.
const TextGetter kValidityRows[] = {&W::Say3Days, &W::Say7Days, &W::Say14Days, &W::Say30Days};
// Five rows for PMDatabaseBackupInterval. Row 0 is the entry that turns backups off, so the
// periods start at row 1: for example, the getter at index 2 is W::Say7Days. The Say7Days,
// Say14Days and Say30Days getters also appear in other lists.
const TextGetter kBackupRows[] = {&W::SayDisableBackups, &W::Say1Day, &W::Say7Days, &W::Say14Days,
                                  &W::Say30Days};
// Five rows for PMMailArchiveCleanup, built like kBackupRows: row 0 turns the cleanup off and the
// periods follow from row 1. W::Say30Days sits at index 1 here but at index 4 in kBackupRows, so
// the same text maps to different row indices in the two popups.
const TextGetter kArchiveRows[] = {&W::SayDisableCleanup, &W::Say30Days, &W::Say90Days, &W::Say180Days,
                                   &W::Say365Days};

// List settings of LBDeclinedMailDomains on page 3, the only list box in these tables: one column,
// an empty width text, no heading, grid values 0 in both directions, selection value 0, not
// resizable, and requiresSelection set. Designated initializers name each field, so the values
// must follow the order of the fields in ListSettings, and constexpr makes the whole value a
// compile-time constant.
constexpr ListSettings kDomainList{.columns = 1, .widths = "", .heading = false, .gridH = 0, .gridV = 0,
                                   .selection = 0, .resizable = false, .requiresSelection = true};

// clang-format off
const ControlRow kControls[] = {
    // The window's frame.
    {.name = "BBClose", .kind = Kind::BevelButton, .in = "window", .left = 540, .top = 558, .width = 140, .height = 22, .tab = 0, .text = &Say1::Close, .events = "Action"},
    {.name = "BBSave", .kind = Kind::BevelButton, .in = "window", .left = 20, .top = 558, .width = 200, .height = 22, .tab = 1, .initial = Initial::Off, .text = &SayConfiguration::SaveSettings, .events = "Action"},
    {.name = "BBTasks", .kind = Kind::BevelButton, .in = "window", .left = 232, .top = 558, .width = 140, .height = 22, .tab = 2, .text = &SayConfiguration::Tasks, .events = "Open,Action", .hasMenu = true},
    {.name = "TabPanel1", .kind = Kind::TabPanel, .in = "window", .left = 20, .top = 14, .width = 660, .height = 532, .tab = 3, .rows = kPages},

    // Page 1, Server Settings: section "General".
    {.name = "LTab1Section1", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 51, .width = 638, .height = 20, .tab = 0, .text = &W::SayLTab1Section1, .bold = true},
    {.name = "Tab1Line1", .kind = Kind::Line, .in = "TabPanel1 page 1", .line = {31, 72, 669, 72}},
    {.name = "LTFSystemMailAccountAddress", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 78, .width = 598, .height = 20, .tab = 1, .text = &W::SayLTFSystemMailAccountAddress},
    {.name = "CSignTFSystemMailAccountAddress", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 629, .top = 78, .width = 40, .height = 20, .tab = 2, .tabStop = false},
    {.name = "TFSystemMailAccountAddress", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 31, .top = 101, .width = 586, .height = 22, .tab = 3},
    // Section "Incoming Mail Server".
    {.name = "LTab1Section2", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 135, .width = 638, .height = 20, .tab = 4, .text = &W::SayLTab1Section2, .bold = true},
    {.name = "Tab1Line2", .kind = Kind::Line, .in = "TabPanel1 page 1", .line = {31, 156, 669, 156}},
    {.name = "LTFPOPServerAddress", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 162, .width = 268, .height = 20, .tab = 5, .text = &W::SayLTFPOPServerAddress},
    {.name = "CSignTFPOPServerAddress", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 301, .top = 162, .width = 40, .height = 20, .tab = 6, .tabStop = false},
    {.name = "TFPOPServerAddress", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 31, .top = 185, .width = 258, .height = 22, .tab = 7},
    {.name = "LPOPConnection", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 359, .top = 162, .width = 268, .height = 20, .tab = 8, .text = &W::SayLPOPConnection},
    {.name = "CSignPOPConnection", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 629, .top = 162, .width = 40, .height = 20, .tab = 9, .tabStop = false},
    {.name = "PMPOPConnectionMethod", .kind = Kind::PopupMenu, .in = "TabPanel1 page 1", .left = 359, .top = 185, .width = 166, .height = 20, .tab = 10, .events = "Change", .rows = kMethodRows},
    {.name = "TFPOPPort", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 537, .top = 185, .width = 80, .height = 22, .tab = 11},
    {.name = "LTFPOPUserName", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 219, .width = 268, .height = 20, .tab = 12, .text = &W::SayLTFPOPUserName},
    {.name = "CSignTFPOPUserName", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 301, .top = 217, .width = 40, .height = 20, .tab = 13, .tabStop = false},
    {.name = "TFPOPUserName", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 31, .top = 242, .width = 258, .height = 22, .tab = 14},
    {.name = "LPOPAuthentication", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 359, .top = 219, .width = 268, .height = 20, .tab = 15, .text = &W::SayLPOPAuthentication},
    {.name = "CSignPOPAuthentication", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 629, .top = 217, .width = 40, .height = 20, .tab = 16, .tabStop = false},
    {.name = "PMPOPAuthenticationType", .kind = Kind::PopupMenu, .in = "TabPanel1 page 1", .left = 359, .top = 244, .width = 100, .height = 20, .tab = 17, .rows = kAuthenticationRows},
    {.name = "TFPOPPassword", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 471, .top = 242, .width = 146, .height = 22, .tab = 18},
    {.name = "BBCheckConnectionPOP", .kind = Kind::BevelButton, .in = "TabPanel1 page 1", .left = 31, .top = 276, .width = 519, .height = 22, .tab = 19, .text = &W::SayBBCheckConnectionPOP, .events = "Action"},
    {.name = "BBCheckConnectionPOPCancel", .kind = Kind::BevelButton, .in = "TabPanel1 page 1", .left = 549, .top = 276, .width = 120, .height = 22, .tab = 20, .initial = Initial::Off, .text = &Say1::Cancel, .events = "Action"},
    // Section "Outgoing Mail Server".
    {.name = "LTab1Section3", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 310, .width = 638, .height = 20, .tab = 21, .text = &W::SayLTab1Section3, .bold = true},
    {.name = "Tab1Line3", .kind = Kind::Line, .in = "TabPanel1 page 1", .line = {31, 331, 669, 331}},
    {.name = "LTFSMTPServerAddress", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 342, .width = 268, .height = 20, .tab = 22, .text = &W::SayLTFSMTPServerAddress},
    {.name = "CSignTFSMTPServerAddress", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 301, .top = 342, .width = 40, .height = 20, .tab = 23, .tabStop = false},
    {.name = "TFSMTPServerAddress", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 31, .top = 365, .width = 258, .height = 22, .tab = 24},
    {.name = "LSMTPConnection", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 359, .top = 342, .width = 268, .height = 20, .tab = 25, .text = &W::SayLSMTPConnection},
    {.name = "CSignSMTPConnection", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 629, .top = 342, .width = 40, .height = 20, .tab = 26, .tabStop = false},
    {.name = "PMSMTPConnectionMethod", .kind = Kind::PopupMenu, .in = "TabPanel1 page 1", .left = 359, .top = 365, .width = 166, .height = 20, .tab = 27, .events = "Change", .rows = kMethodRows},
    {.name = "TFSMTPPort", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 537, .top = 365, .width = 80, .height = 22, .tab = 28},
    {.name = "LTFSMTPUserName", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 31, .top = 399, .width = 268, .height = 20, .tab = 29, .text = &W::SayLTFSMTPUserName},
    {.name = "CSignTFSMTPUserName", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 301, .top = 399, .width = 40, .height = 20, .tab = 30, .tabStop = false},
    {.name = "TFSMTPUserName", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 31, .top = 422, .width = 258, .height = 22, .tab = 31},
    {.name = "LTFSMTPPassword1", .kind = Kind::Label, .in = "TabPanel1 page 1", .left = 359, .top = 399, .width = 268, .height = 20, .tab = 32, .text = &W::SayLTFSMTPPassword},
    {.name = "CSignTFSMTPPassword", .kind = Kind::Canvas, .in = "TabPanel1 page 1", .left = 629, .top = 399, .width = 40, .height = 20, .tab = 33, .tabStop = false},
    {.name = "TFSMTPPassword", .kind = Kind::TextField, .in = "TabPanel1 page 1", .left = 359, .top = 422, .width = 258, .height = 22, .tab = 34},
    {.name = "BBCheckConnectionSMTP", .kind = Kind::BevelButton, .in = "TabPanel1 page 1", .left = 31, .top = 456, .width = 519, .height = 22, .tab = 35, .text = &W::SayBBCheckConnectionSMTP, .events = "Action"},
    {.name = "BBCheckConnectionSMTPCancel", .kind = Kind::BevelButton, .in = "TabPanel1 page 1", .left = 549, .top = 456, .width = 120, .height = 22, .tab = 36, .initial = Initial::Off, .text = &Say1::Cancel, .events = "Action"},

    // Page 2, Appearance: section "Appearance of Outgoing Mails".
    {.name = "LTab2Section1", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 31, .top = 51, .width = 638, .height = 20, .tab = 0, .text = &W::SayLTab2Section1, .bold = true},
    {.name = "Tab2Line1", .kind = Kind::Line, .in = "TabPanel1 page 2", .line = {31, 72, 669, 72}},
    {.name = "LTFMailFromAddress", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 31, .top = 84, .width = 268, .height = 20, .tab = 1, .text = &W::SayLTFMailFromAddress},
    {.name = "CSignTFMailFromAddress", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 301, .top = 84, .width = 40, .height = 20, .tab = 2, .tabStop = false},
    {.name = "TFMailFromAddress", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 31, .top = 107, .width = 258, .height = 22, .tab = 3},
    {.name = "LTFMailOrganization", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 359, .top = 84, .width = 268, .height = 20, .tab = 4, .text = &W::SayLTFMailOrganization},
    {.name = "CSignTFMailOrganization", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 629, .top = 84, .width = 40, .height = 20, .tab = 5, .tabStop = false},
    {.name = "TFMailOrganization", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 359, .top = 107, .width = 258, .height = 22, .tab = 6},
    {.name = "LPMMailPriority", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 31, .top = 141, .width = 268, .height = 20, .tab = 7, .text = &W::SayLPMMailPriority},
    {.name = "CSignPMMailPriority", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 301, .top = 141, .width = 40, .height = 20, .tab = 8, .tabStop = false},
    {.name = "PMMailPriority", .kind = Kind::PopupMenu, .in = "TabPanel1 page 2", .left = 31, .top = 164, .width = 258, .height = 20, .tab = 9, .rows = kPriorityRows},
    // Section "User Profiles - Custom Field Labels".
    {.name = "LTab2Section2", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 31, .top = 196, .width = 638, .height = 20, .tab = 10, .text = &W::SayLTab2Section2, .bold = true},
    {.name = "Tab2Line2", .kind = Kind::Line, .in = "TabPanel1 page 2", .line = {31, 217, 669, 217}},
    {.name = "LTFUsersCustomField1", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 32, .top = 228, .width = 164, .height = 20, .tab = 11, .text = &W::SayLTFUsersCustomField1},
    {.name = "CSignTFUsersCustomField1", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 196, .top = 228, .width = 40, .height = 20, .tab = 12, .tabStop = false},
    {.name = "TFCustomField1", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 31, .top = 251, .width = 153, .height = 22, .tab = 13},
    {.name = "LTFUsersCustomField2", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 247, .top = 228, .width = 164, .height = 20, .tab = 14, .text = &W::SayLTFUsersCustomField2},
    {.name = "CSignTFUsersCustomField2", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 411, .top = 228, .width = 40, .height = 20, .tab = 15, .tabStop = false},
    {.name = "TFCustomField2", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 247, .top = 251, .width = 152, .height = 22, .tab = 16},
    {.name = "LTFUsersCustomField3", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 465, .top = 228, .width = 164, .height = 20, .tab = 17, .text = &W::SayLTFUsersCustomField3},
    {.name = "CSignTFUsersCustomField3", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 629, .top = 228, .width = 40, .height = 20, .tab = 18, .tabStop = false},
    {.name = "TFCustomField3", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 465, .top = 251, .width = 152, .height = 22, .tab = 19},
    {.name = "LTFUsersCustomField4", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 32, .top = 285, .width = 164, .height = 20, .tab = 20, .text = &W::SayLTFUsersCustomField4},
    {.name = "CSignTFUsersCustomField4", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 196, .top = 285, .width = 40, .height = 20, .tab = 21, .tabStop = false},
    {.name = "TFCustomField4", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 31, .top = 308, .width = 153, .height = 22, .tab = 22},
    {.name = "LTFUsersCustomField5", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 247, .top = 285, .width = 164, .height = 20, .tab = 23, .text = &W::SayLTFUsersCustomField5},
    {.name = "CSignTFUsersCustomField5", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 411, .top = 285, .width = 40, .height = 20, .tab = 24, .tabStop = false},
    {.name = "TFCustomField5", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 247, .top = 308, .width = 152, .height = 22, .tab = 25},
    {.name = "LTFUsersCustomField6", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 465, .top = 285, .width = 164, .height = 20, .tab = 26, .text = &W::SayLTFUsersCustomField6},
    {.name = "CSignTFUsersCustomField6", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 629, .top = 285, .width = 40, .height = 20, .tab = 27, .tabStop = false},
    {.name = "TFCustomField6", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 465, .top = 308, .width = 152, .height = 22, .tab = 28},
    // Section "Administrator".
    {.name = "LTab2Section3", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 31, .top = 342, .width = 638, .height = 20, .tab = 29, .text = &W::SayLTab2Section3, .bold = true},
    {.name = "Tab2Line3", .kind = Kind::Line, .in = "TabPanel1 page 2", .line = {31, 363, 669, 363}},
    {.name = "LTFAdminEMailAddress", .kind = Kind::Label, .in = "TabPanel1 page 2", .left = 31, .top = 375, .width = 268, .height = 20, .tab = 30, .text = &W::SayLTFAdminEMailAddress},
    {.name = "CSignTFAdminEMailAddress", .kind = Kind::Canvas, .in = "TabPanel1 page 2", .left = 301, .top = 375, .width = 40, .height = 20, .tab = 31, .tabStop = false},
    {.name = "TFAdminEMailAddress", .kind = Kind::TextField, .in = "TabPanel1 page 2", .left = 31, .top = 398, .width = 258, .height = 22, .tab = 32},

    // Page 3, Remote Management: section "General Behaviour".
    {.name = "LTab3Section1", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 31, .top = 51, .width = 638, .height = 20, .tab = 0, .text = &W::SayLTab3Section1, .bold = true},
    {.name = "Tab3Line1", .kind = Kind::Line, .in = "TabPanel1 page 3", .line = {31, 72, 669, 72}},
    {.name = "CBRemoteManagementStatus", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 31, .top = 84, .width = 598, .height = 20, .tab = 1, .text = &W::SayCBRemoteManagementStatus, .events = "Action"},
    {.name = "CSignRemoteManagementStatus", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 84, .width = 40, .height = 20, .tab = 2, .tabStop = false},
    {.name = "CBRemoteManagementRunAtStartup", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 81, .top = 106, .width = 548, .height = 20, .tab = 3, .text = &W::SayCBRemoteManagementRunAtStartup},
    {.name = "CBRemoteManagementRunAtIntervals", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 81, .top = 128, .width = 364, .height = 20, .tab = 4, .text = &W::SayCBRemotemanagementRunAtIntervals, .events = "Action"},
    {.name = "PMRemoteManagementInterval", .kind = Kind::PopupMenu, .in = "TabPanel1 page 3", .left = 457, .top = 127, .width = 160, .height = 20, .tab = 5, .events = "Change", .rows = kIntervalRows},
    {.name = "BBCleanMailAccount", .kind = Kind::BevelButton, .in = "TabPanel1 page 3", .left = 31, .top = 160, .width = 519, .height = 22, .tab = 6, .text = &W::SayBBCleanMailAccount, .events = "Action"},
    {.name = "BBCleanMailAccountCancel", .kind = Kind::BevelButton, .in = "TabPanel1 page 3", .left = 549, .top = 160, .width = 120, .height = 22, .tab = 7, .initial = Initial::Off, .text = &Say1::Cancel, .events = "Action"},
    {.name = "BBCleanCommandMailDatabase", .kind = Kind::BevelButton, .in = "TabPanel1 page 3", .left = 31, .top = 184, .width = 519, .height = 22, .tab = 8, .text = &W::SayBBCleanCommandMailDatabase, .events = "Action"},
    // Section "User Profiles Management".
    {.name = "LTab3Section2", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 31, .top = 218, .width = 638, .height = 20, .tab = 9, .text = &W::SayLTab3Section2, .bold = true},
    {.name = "Tab3Line2", .kind = Kind::Line, .in = "TabPanel1 page 3", .line = {31, 239, 669, 239}},
    {.name = "LLBDeclinedMailDomains", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 31, .top = 251, .width = 258, .height = 20, .locks = "LRB", .tab = 10, .text = &W::SayLBDeclinedMailDomains},
    {.name = "BBDeclinedMailDomainsAdd", .kind = Kind::BevelButton, .in = "LLBDeclinedMailDomains", .left = 247, .top = 251, .width = 20, .height = 18, .locks = "RB", .tab = 0, .text = "+", .events = "Action", .textSize = 10},
    {.name = "BBDeclinedMailDomainsDelete", .kind = Kind::BevelButton, .in = "LLBDeclinedMailDomains", .left = 269, .top = 251, .width = 20, .height = 18, .locks = "RB", .tab = 1, .initial = Initial::Off, .text = "-", .events = "Action", .textSize = 10},
    {.name = "CSignLBDeclinedMailDomains", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 301, .top = 251, .width = 40, .height = 20, .tab = 11, .tabStop = false},
    {.name = "LBDeclinedMailDomains", .kind = Kind::Listbox, .in = "TabPanel1 page 3", .left = 31, .top = 272, .width = 258, .height = 98, .locks = "LRB", .tab = 12, .events = "Change", .textSize = 11, .list = kDomainList},
    {.name = "LPMRemoteListActionAuthenticationPeriod", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 359, .top = 251, .width = 268, .height = 20, .tab = 13, .text = &W::SayLPMRemoteListActionAuthenticationPeriod},
    {.name = "CSignPMRemoteListActionAuthenticationPeriod", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 251, .width = 40, .height = 20, .tab = 14, .tabStop = false},
    {.name = "PMRemoteListActionAuthenticationPeriod", .kind = Kind::PopupMenu, .in = "TabPanel1 page 3", .left = 359, .top = 272, .width = 258, .height = 20, .tab = 15, .rows = kValidityRows},
    {.name = "CBKeepUsersWithoutSubscriptions", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 359, .top = 306, .width = 270, .height = 20, .tab = 16, .text = &W::SayCBKeepUsersWithoutSubscriptions},
    {.name = "CSignCBKeepUsersWithoutSubscriptions", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 306, .width = 40, .height = 20, .tab = 17, .tabStop = false},
    {.name = "CBDeleteUnreliableUsers", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 359, .top = 328, .width = 268, .height = 20, .locks = "LB", .tab = 18, .text = &W::SayCBDeleteUnreliableUsers},
    {.name = "CSignCBDeleteUnreliableUsers", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 328, .width = 40, .height = 20, .tab = 19, .tabStop = false},
    {.name = "CBSafeErrorMessagesOnly", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 359, .top = 350, .width = 268, .height = 20, .locks = "LB", .tab = 20, .text = &W::SayCBSafeErrorMessagesOnly},
    {.name = "CSignCBSafeErrorMessagesOnly", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 350, .width = 40, .height = 20, .tab = 21, .tabStop = false},
    {.name = "CBSendCopiesOfCommandMailReplies", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 31, .top = 382, .width = 598, .height = 20, .locks = "LB", .tab = 22, .text = &W::SayCBSendCopiesOfCommandMailReplies, .events = "Action"},
    {.name = "CSignCBSendCopiesOfCommandMailReplies", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 382, .width = 40, .height = 20, .tab = 23, .tabStop = false},
    {.name = "LTFCopiesOfCommandMailRepliesRecipient", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 81, .top = 405, .width = 118, .height = 20, .tab = 24, .text = &SayProject::EMailAddress},
    {.name = "TFCopiesOfCommandMailRepliesRecipient", .kind = Kind::TextField, .in = "TabPanel1 page 3", .left = 211, .top = 405, .width = 406, .height = 22, .tab = 25, .initial = Initial::Off},
    // Section "Scheduled Redidaza".
    {.name = "LTab3Section3", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 31, .top = 439, .width = 638, .height = 20, .tab = 26, .text = &W::SayLTab3Section3, .bold = true},
    {.name = "Tab3Line3", .kind = Kind::Line, .in = "TabPanel1 page 3", .line = {31, 460, 669, 460}},
    {.name = "CBSchedulerStatus", .kind = Kind::CheckBox, .in = "TabPanel1 page 3", .left = 31, .top = 471, .width = 598, .height = 20, .tab = 27, .text = &W::SayCBSchedulerStatus, .events = "Action"},
    {.name = "CSignSchedulerStatus", .kind = Kind::Canvas, .in = "TabPanel1 page 3", .left = 629, .top = 471, .width = 40, .height = 20, .tab = 28, .tabStop = false},
    {.name = "LScheduler", .kind = Kind::Label, .in = "TabPanel1 page 3", .left = 37, .top = 493, .width = 590, .height = 30, .tab = 29, .text = &SayProject::SchedulerRemoteManagementWarningMessage, .textSize = 11, .textColor = kGrey, .multiline = true},

    // Page 4, Global Preferences: section "Update Notifications".
    {.name = "LTab0Section1", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 31, .top = 51, .width = 638, .height = 20, .tab = 0, .text = &SayConfiguration::LTab0Section1, .bold = true},
    {.name = "Tab0Line1", .kind = Kind::Line, .in = "TabPanel1 page 4", .line = {31, 72, 669, 72}},
    {.name = "CBUpdateAutoSearch", .kind = Kind::CheckBox, .in = "TabPanel1 page 4", .left = 31, .top = 84, .width = 598, .height = 20, .tab = 1, .text = &SayConfiguration::CBUpdateAutoSearch},
    {.name = "CSignCBUpdateAutoSearch", .kind = Kind::Canvas, .in = "TabPanel1 page 4", .left = 629, .top = 84, .width = 40, .height = 20, .tab = 2, .tabStop = false},
    {.name = "BBNewsletter", .kind = Kind::BevelButton, .in = "TabPanel1 page 4", .left = 37, .top = 116, .width = 140, .height = 22, .tab = 3, .text = &SayConfiguration::BBNewsletter, .events = "Action"},
    {.name = "LNewsletter", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 189, .top = 114, .width = 480, .height = 30, .tab = 4, .text = &SayConfiguration::LNewsletterMessage, .textSize = 11, .textColor = kGrey, .multiline = true},
    // Section "Backup, Data Management and Restore".
    {.name = "LTab0Section2", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 31, .top = 150, .width = 638, .height = 20, .tab = 5, .text = &W::SayLTab0Section2, .bold = true},
    {.name = "Tab0Line2", .kind = Kind::Line, .in = "TabPanel1 page 4", .line = {31, 171, 669, 171}},
    {.name = "LPMDatabaseBackupInterval", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 31, .top = 183, .width = 268, .height = 20, .tab = 6, .text = &W::SayLPMDatabaseBackupInterval},
    {.name = "CSignPMDatabaseBackupInterval", .kind = Kind::Canvas, .in = "TabPanel1 page 4", .left = 301, .top = 183, .width = 40, .height = 20, .tab = 7, .tabStop = false},
    {.name = "PMDatabaseBackupInterval", .kind = Kind::PopupMenu, .in = "TabPanel1 page 4", .left = 31, .top = 203, .width = 258, .height = 20, .tab = 8, .rows = kBackupRows},
    {.name = "LPMMailArchiveCleanup", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 361, .top = 183, .width = 268, .height = 20, .tab = 10, .text = &W::SayLPMMailArchiveCleanup},
    {.name = "CSignPMMailArchiveCleanup", .kind = Kind::Canvas, .in = "TabPanel1 page 4", .left = 629, .top = 183, .width = 40, .height = 20, .tab = 11, .tabStop = false},
    {.name = "PMMailArchiveCleanup", .kind = Kind::PopupMenu, .in = "TabPanel1 page 4", .left = 361, .top = 203, .width = 258, .height = 20, .tab = 12, .rows = kArchiveRows},
    // Section "Restore Databases From Available Backups".
    {.name = "LTab0Section3", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 31, .top = 235, .width = 638, .height = 20, .tab = 13, .text = &W::SayLTab0Section3, .bold = true},
    {.name = "Tab0Line3", .kind = Kind::Line, .in = "TabPanel1 page 4", .line = {31, 256, 669, 256}},
    {.name = "Tab0Rectangel1", .kind = Kind::Rectangle, .in = "TabPanel1 page 4", .left = 31, .top = 268, .width = 638, .height = 34, .locks = "RB", .tab = 14, .fillColor = kRestoreBox},
    {.name = "BBRestoreBackup1", .kind = Kind::BevelButton, .in = "Tab0Rectangel1", .left = 37, .top = 274, .width = 205, .height = 22, .tab = 0, .initial = Initial::Off, .events = "Action", .textSize = 10},
    {.name = "BBRestoreBackup2", .kind = Kind::BevelButton, .in = "Tab0Rectangel1", .left = 247, .top = 274, .width = 206, .height = 22, .tab = 1, .initial = Initial::Off, .events = "Action", .textSize = 10},
    {.name = "BBRestoreBackup3", .kind = Kind::BevelButton, .in = "Tab0Rectangel1", .left = 458, .top = 274, .width = 205, .height = 22, .tab = 2, .initial = Initial::Off, .events = "Action", .textSize = 10},
    {.name = "LBackupInfo", .kind = Kind::Label, .in = "TabPanel1 page 4", .left = 31, .top = 302, .width = 638, .height = 20, .tab = 9, .textSize = 11, .textColor = kGrey, .multiline = true},
};

// Rows of the sheet behind BBDeclinedMailDomainsAdd, all placed in "window" except one nested
// note. The layout from top to bottom is headline and rule, STRecordLabel with
// Tab4STRecordLabelNotes on its right part (left 180 of the label's 18 to 430), the TFListEntry
// field, which reports "TextChange", the multiline STVerifyRecordLabelResults below it, and
// BBAction1 and BBAction2 side by side at top 123. BBAction1 starts switched off (Initial::Off).
// Tab numbers are per container, and both LHeadline and TFListEntry carry tab 0 in "window".
const ControlRow kAddDomainControls[] = {
    {.name = "LHeadline", .kind = Kind::Label, .in = "window", .left = 18, .top = 13, .width = 412, .height = 20, .tab = 0, .text = &Sheet::SayHeadline, .bold = true},
    {.name = "Line1", .kind = Kind::Line, .in = "window", .line = {18, 34, 430, 34}},
    {.name = "BBAction1", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = 123, .width = 267, .height = 22, .tab = 1, .initial = Initial::Off, .text = &Sheet::SayBBAddEntry, .events = "Action", .bold = true},
    {.name = "BBAction2", .kind = Kind::BevelButton, .in = "window", .left = 297, .top = 123, .width = 133, .height = 22, .tab = 2, .text = &Say1::Cancel, .events = "Action"},
    {.name = "TFListEntry", .kind = Kind::TextField, .in = "window", .left = 18, .top = 68, .width = 412, .height = 22, .tab = 0, .events = "TextChange"},
    {.name = "STRecordLabel", .kind = Kind::Label, .in = "window", .left = 18, .top = 47, .width = 412, .height = 20, .tab = 3, .text = &Sheet::SaySTRecordLabel},
    {.name = "Tab4STRecordLabelNotes", .kind = Kind::Label, .in = "STRecordLabel", .left = 180, .top = 47, .width = 240, .height = 20, .tab = 0, .text = &SayProject::AllowedCharsAZaz09Others1, .textSize = 11, .textAlign = 2, .textColor = kGrey},
    {.name = "STVerifyRecordLabelResults", .kind = Kind::Label, .in = "window", .left = 18, .top = 98, .width = 412, .height = 20, .tab = 4, .textSize = 11, .multiline = true},
};
// clang-format on

} // namespace

// Hands out the settings window's table. It begins with the four window-level controls: BBClose,
// BBSave (switched off at first), BBTasks (with a menu and an "Open" event) and TabPanel1. The
// four pages follow. Each page's tab numbers restart at 0, as do those of controls nested in
// another control, such as the two list buttons inside LLBDeclinedMailDomains. A nested control's
// coordinates are in the same frame as its container's: the "+" button's left of 247 lies inside
// the label's span of 31 to 289.
std::span<const ControlRow> settingsWindowControls()
{
    // The static array converts to a span whose size comes from the array's own type, so a row
    // added to kControls is seen by every caller with no count to update. The span stays valid for
    // the whole run because the array has static storage duration.
    return kControls;
}

// Hands out the add-domain sheet's table, in the same form as settingsWindowControls and with the
// same rules for containers, tab numbers and coordinates.
std::span<const ControlRow> addDomainSheetControls()
{
    // As with the window's table, the span's length is taken from kAddDomainControls itself, and
    // its static storage keeps the span valid for every caller.
    return kAddDomainControls;
}

} // namespace zelt::ui::layout
