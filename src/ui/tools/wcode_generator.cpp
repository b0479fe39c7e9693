/*
 * Runs the single code-generator window: built from the kLayout table, it fills its three pop-ups
 * from the mailing-list and language databases and turns the chosen task, list and language into
 * code through generateCode. Every pop-up change goes through ValidateUserInput, which enables
 * Generate only when all three have a selection and clears the previous output and status.
 * Generate gathers the localised texts and the system mail account's address at click time; a
 * non-empty text area enables Copy. Texts are looked up under WCodeGenerator keys with English
 * defaults.
 */
#include "ui/tools/wcode_generator.h"

#include "app/app.h"
#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"
#include "ui/tools/code_generator.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPointer>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;

namespace {

// QPointer turns null when the window is deleted, which WA_DeleteOnClose does on close, so
// instance() then builds a fresh window.
QPointer<WCodeGenerator> s_instance;

// One row per control with its position, size, tab position, initial state, text getter and
// reported events. Generate and Copy start Off and are switched by ValidateUserInput and
// TASourceCode_TextChange; Line1 ends at x 625, which Event_Resized keeps at the width minus 25.
const ControlRow kLayout[] = {
    {.name = "GB1", .kind = Kind::Rectangle, .in = "window", .left = 10, .top = 10, .width = 630, .height = 337,
     .locks = "LTRB", .tabStop = false, .fillColor = qRgb(232, 232, 232)},
    {.name = "STCommandType", .kind = Kind::Label, .in = "window", .left = 24, .top = 22, .width = 601,
     .height = 20, .locks = "LTR", .text = &WCodeGenerator::SayRBCodeType},
    {.name = "PMCommandType", .kind = Kind::PopupMenu, .in = "window", .left = 24, .top = 42, .width = 601,
     .height = 20, .locks = "LTR", .tab = 0, .events = "Open,Change"},
    {.name = "STMailingList", .kind = Kind::Label, .in = "window", .left = 24, .top = 72, .width = 390,
     .height = 20, .locks = "LTR", .text = &WCodeGenerator::SayPMMailingList},
    {.name = "PMMailingList", .kind = Kind::PopupMenu, .in = "window", .left = 24, .top = 92, .width = 390,
     .height = 20, .locks = "LTR", .tab = 1, .events = "Open,Change"},
    {.name = "STLanguage", .kind = Kind::Label, .in = "window", .left = 426, .top = 72, .width = 200,
     .height = 20, .locks = "TR", .text = &WCodeGenerator::SayPMLanguage},
    {.name = "PMLanguage", .kind = Kind::PopupMenu, .in = "window", .left = 426, .top = 92, .width = 200,
     .height = 20, .locks = "TR", .tab = 2, .events = "Open,Change"},
    {.name = "STStatus", .kind = Kind::Label, .in = "window", .left = 24, .top = 124, .width = 601, .height = 20,
     .locks = "LTR", .textSize = 11},
    {.name = "BBGenerateCode", .kind = Kind::BevelButton, .in = "window", .left = 24, .top = 149, .width = 200,
     .height = 22, .locks = "LTR", .tab = 3, .initial = Initial::Off, .text = &WCodeGenerator::SayBBGenerateCode,
     .events = "Action", .bold = true},
    {.name = "BBCopyToClipboard", .kind = Kind::BevelButton, .in = "window", .left = 236, .top = 149,
     .width = 200, .height = 22, .locks = "TR", .tab = 5, .initial = Initial::Off,
     .text = &WCodeGenerator::SayBBCopyToClipboard, .events = "Action"},
    {.name = "BBClose", .kind = Kind::BevelButton, .in = "window", .left = 486, .top = 149, .width = 140,
     .height = 22, .locks = "TR", .tab = 6, .text = &Say1::Close, .events = "Action"},
    {.name = "Line1", .kind = Kind::Line, .in = "window", .line = {24, 180, 625, 180}},
    {.name = "TASourceCode", .kind = Kind::TextArea, .in = "window", .left = 24, .top = 192, .width = 602,
     .height = 145, .locks = "LTRB", .tab = 4, .events = "TextChange"},
};

// Looks up key in the WCodeGenerator table for language, with the given English text as the
// default.
QString say(const char *key, const char *english, const QString &language)
{
    return zelt::texts::lookup("WCodeGenerator", key, english, language);
}

// The labels of a table, in label order; an empty list when the query fails.
QStringList labels(zelt::sql::Connection &connection, const QString &sql)
{
    QStringList result;
    // Rows are taken in the order the query returns them, one Label field per row.
    zelt::sql::RecordSet rows = connection.select(sql);
    for (; !rows.eof(); rows.next())
        result.append(rows.field(QStringLiteral("Label")));
    return result;
}

} // namespace

// Each use defines one text getter whose key is "WCodeGenerator." plus the method name: SayTitle
// looks up "WCodeGenerator.SayTitle" with "Code Generator (Remote Management)" as its English
// default.
#define ZELT_CODE_GENERATOR_TEXT(Name, English)                                                                \
    QString WCodeGenerator::Name(const QString &language)                                                      \
    {                                                                                                          \
        return say("WCodeGenerator." #Name, English, language);                                                \
    }
ZELT_CODE_GENERATOR_TEXT(SayTitle, "Code Generator (Remote Management)")
ZELT_CODE_GENERATOR_TEXT(SayRBCodeType, "Task")
ZELT_CODE_GENERATOR_TEXT(SayPMMailingList, "Mailing list")
ZELT_CODE_GENERATOR_TEXT(SayPMLanguage, "Language")
ZELT_CODE_GENERATOR_TEXT(SayBBGenerateCode, "Generate source code")
ZELT_CODE_GENERATOR_TEXT(SayBBCopyToClipboard, "Copy to clipboard")
ZELT_CODE_GENERATOR_TEXT(SayPMCommandTypeMenu1, "Website: Create a mailing list subscription link")
ZELT_CODE_GENERATOR_TEXT(SayPMCommandTypeMenu2,
                         "Website: Create a mailing list subscription form (to request additional profile data)")
ZELT_CODE_GENERATOR_TEXT(SayPMCommandTypeMenu3, "Website: Create a mailing list subscription cancellation link")
ZELT_CODE_GENERATOR_TEXT(SayPMCommandTypeMenu4,
                         "Redidaza (text-based): Create a mailing list subscription cancellation link")
ZELT_CODE_GENERATOR_TEXT(SayPMCommandTypeMenu5, "Redidaza (HTML): Create a mailing list subscription cancellation link")
ZELT_CODE_GENERATOR_TEXT(SayClickHereSubscription, "Click here to subscribe to the list !")
ZELT_CODE_GENERATOR_TEXT(SayClickHereRemoval1, "Click on the following link to get removed from this list:")
ZELT_CODE_GENERATOR_TEXT(SayClickHereRemoval2, "Click here to get removed from this list !")
ZELT_CODE_GENERATOR_TEXT(SayAlternativeRemovalText1, "Alternatively, you may send an e-mail to")
ZELT_CODE_GENERATOR_TEXT(SayAlternativeRemovalText2, "and put the following line of text into its' subject:")
ZELT_CODE_GENERATOR_TEXT(SayReady1, "Done. Please copy the code into your mailing.")
ZELT_CODE_GENERATOR_TEXT(SayReady2, "Done. Please copy the code into your website's source.")
#undef ZELT_CODE_GENERATOR_TEXT

QString WCodeGenerator::SayBasicSubscriptionForm(const QString &language)
{
    // The English form is built and encoded once; the static buffer keeps the bytes alive for
    // every call, since say takes a plain character pointer.
    static const QByteArray english = zelt::tools::basicSubscriptionFormTemplate().toUtf8();
    return say("WCodeGenerator.SayBasicSubscriptionForm", english.constData(), language);
}

WCodeGenerator::WCodeGenerator()
{
    setObjectName(QStringLiteral("WCodeGenerator"));
    // Closing deletes the window, which clears s_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    zelt::ui::DocumentContent *content = nullptr;
    // The window gets its title, a 650 by 357 size and the layout table; m_controls is the
    // name-to-control map every handler reads.
    m_controls = zelt::ui::buildDocumentWindow(this, {SayTitle(), QSize(650, 357), QSize(), true}, kLayout, &content);
    connect(content, &zelt::ui::DocumentContent::resized, this, [this](QSize size) { Event_Resized(size.width()); });
    // Runs each Open handler the layout collected once, here in the constructor.
    for (const zelt::ui::Handler &open : std::as_const(m_controls->openHandlers))
        open();
}

WCodeGenerator::~WCodeGenerator() = default;

WCodeGenerator &WCodeGenerator::instance()
{
    // Creates and shows a window only when none exists; an existing one is returned unchanged, and
    // the opener in RegisterToolWindows raises it.
    if (!s_instance) {
        s_instance = new WCodeGenerator;
        s_instance->show();
    }
    return *s_instance;
}

WCodeGenerator *WCodeGenerator::current()
{
    // Null when no window is open; unlike instance(), never creates one.
    return s_instance;
}

void WCodeGenerator::PMCommandType_Open()
{
    auto *popup = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMCommandType")));
    const QString rows[] = {SayPMCommandTypeMenu1(), SayPMCommandTypeMenu2(), SayPMCommandTypeMenu3(),
                            SayPMCommandTypeMenu4(), SayPMCommandTypeMenu5()};
    // Item data 1 to 5 matches the CodeTask values, which BBGenerateCode_Action turns straight
    // into a task.
    for (int i = 0; i < 5; ++i)
        popup->addItem(rows[i], i + 1);
    // Starts with nothing selected, so Generate stays off until the user picks a task.
    popup->setCurrentIndex(-1);
}

void WCodeGenerator::PMMailingList_Open()
{
    auto *popup = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMMailingList")));
    // A failed query leaves the pop-up empty, so its index stays -1 and Generate cannot be
    // enabled.
    popup->addItems(labels(App::DBMailingLists(), QStringLiteral("SELECT Label FROM Lists ORDER BY Label ASC")));
    popup->setCurrentIndex(-1);
}

void WCodeGenerator::PMLanguage_Open()
{
    auto *popup = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMLanguage")));
    popup->addItems(
        labels(App::DBMailingLanguages(), QStringLiteral("SELECT Label FROM Languages ORDER BY Label ASC")));
    popup->setCurrentIndex(-1);
}

void WCodeGenerator::PMCommandType_Change()
{
    ValidateUserInput();
}
void WCodeGenerator::PMMailingList_Change()
{
    ValidateUserInput();
}
void WCodeGenerator::PMLanguage_Change()
{
    ValidateUserInput();
}

void WCodeGenerator::ValidateUserInput()
{
    // Returns while the controls map is not built yet.
    if (!m_controls)
        return;
    bool complete = true;
    // Each pop-up must exist and have a selection; index -1 means none.
    for (const char *name : {"PMCommandType", "PMLanguage", "PMMailingList"}) {
        const auto *popup = static_cast<QComboBox *>(m_controls->byName.value(QString::fromLatin1(name)));
        complete = complete && popup && popup->currentIndex() >= 0;
    }
    m_controls->byName.value(QStringLiteral("BBGenerateCode"))->setEnabled(complete);
    // Clearing on every change keeps shown code from belonging to an earlier choice, and the empty
    // area is what TASourceCode_TextChange turns into a disabled Copy.
    static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TASourceCode")))->setPlainText(QString());
    static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("STStatus")))->setText(QString());
}

void WCodeGenerator::BBGenerateCode_Action()
{
    const auto *task = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMCommandType")));
    const auto *list = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMMailingList")));
    const auto *language = static_cast<QComboBox *>(m_controls->byName.value(QStringLiteral("PMLanguage")));
    // With no task selected currentData() is invalid and toInt gives 0, so the range check returns
    // without output.
    const int number = task->currentData().toInt();
    if (number < 1 || number > 5)
        return;
    const zelt::tools::CodeTexts texts{SayClickHereSubscription(),   SayClickHereRemoval1(),
                                       SayClickHereRemoval2(),       SayAlternativeRemovalText1(),
                                       SayAlternativeRemovalText2(), SayBasicSubscriptionForm()};
    // Read from the configuration on each click, so a changed system account appears in the next
    // output.
    const QString address = App::ConfigDetails().text(QStringLiteral("SystemMailAccountAddress"));
    const QString code = zelt::tools::generateCode(zelt::tools::CodeTask(number), list->currentText(),
                                                   language->currentText(), address, texts);
    static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("STStatus")))
        ->setText(number <= 3 ? SayReady2() : SayReady1());
    static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TASourceCode")))->setPlainText(code);
}

void WCodeGenerator::TASourceCode_TextChange()
{
    const auto *area = static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TASourceCode")));
    // Copy is on exactly when the area holds text, generated or typed.
    m_controls->byName.value(QStringLiteral("BBCopyToClipboard"))->setEnabled(!area->document()->isEmpty());
}

void WCodeGenerator::BBCopyToClipboard_Action()
{
    const auto *area = static_cast<QPlainTextEdit *>(m_controls->byName.value(QStringLiteral("TASourceCode")));
    // Copies the area's current text, including edits made after generation.
    QApplication::clipboard()->setText(area->toPlainText());
}

void WCodeGenerator::BBClose_Action()
{
    close();
}

void WCodeGenerator::Event_Resized(int width)
{
    // At the initial width of 650 this gives 625, the end point in kLayout, so the line keeps its
    // 25-pixel right margin; before the controls exist nothing happens.
    if (auto *line = qobject_cast<zelt::ui::Line *>(m_controls ? m_controls->byName.value(QStringLiteral("Line1"))
                                                               : nullptr))
        line->setX2(width - 25);
}
