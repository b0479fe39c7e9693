/*
 * Asks, before a mailing is printed, whether to print the text body or the HTML source. ShowMe
 * runs the dialog modally over the main window. It returns "Text" or "HTML" for Proceed, and "2"
 * for Cancel or any other way the dialog ends without an answer.
 */
#include "ui/tools/wprint_mailing.h"

#include "app/app.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"

#include <QRadioButton>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

namespace {

WPrintMailing *s_current = nullptr;

const ControlRow kLayout[] = {
    {.name = "LHeadline", .kind = Kind::Label, .in = "window", .left = 18, .top = 13, .width = 412, .height = 20,
     .text = &WPrintMailing::SayHeadline, .bold = true},
    {.name = "Line1", .kind = Kind::Line, .in = "window", .line = {18, 34, 430, 34}},
    {.name = "RBTextMessage", .kind = Kind::RadioButton, .in = "window", .left = 18, .top = 46, .width = 412,
     .height = 20, .tab = 0, .text = &WPrintMailing::SayTextBody},
    {.name = "RBHTMLMessage", .kind = Kind::RadioButton, .in = "window", .left = 18, .top = 68, .width = 412,
     .height = 20, .tab = 1, .text = &WPrintMailing::SayHTMLBody},
    {.name = "BBAction1", .kind = Kind::BevelButton, .in = "window", .left = 18, .top = 106, .width = 267,
     .height = 22, .tab = 2, .text = &Say1::Proceed, .events = "Action", .bold = true},
    {.name = "BBAction2", .kind = Kind::BevelButton, .in = "window", .left = 297, .top = 106, .width = 133,
     .height = 22, .tab = 3, .text = &Say1::Cancel, .events = "Action"},
};

QString say(const char *key, const char *english, const QString &language)
{
    return zelt::texts::lookup("WPrintMailing", key, english, language);
}

} // namespace

QString WPrintMailing::SayHeadline(const QString &language)
{
    return say("WPrintMailing.SayHeadline", "Which part of the mailing do you want to print ?", language);
}
QString WPrintMailing::SayTextBody(const QString &language)
{
    return say("WPrintMailing.SayTextBody", "Text message body", language);
}
QString WPrintMailing::SayHTMLBody(const QString &language)
{
    return say("WPrintMailing.SayHTMLBody", "HTML message body (source code)", language);
}

WPrintMailing::WPrintMailing(QWidget *parent) : QDialog(parent)
{
    s_current = this;
    setObjectName(QStringLiteral("WPrintMailing"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // With a parent only that window is blocked; without one the whole application is.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_controls = zelt::ui::buildDocumentWindow(this, {QString(), QSize(450, 148), QSize(), false}, kLayout);
    // The text body is preselected, so Proceed always finds one of the two options checked.
    static_cast<QRadioButton *>(m_controls->byName.value(QStringLiteral("RBTextMessage")))->setChecked(true);
    zelt::ui::placeAsDialog(this);
}

WPrintMailing::~WPrintMailing()
{
    if (s_current == this)
        s_current = nullptr;
}

WPrintMailing *WPrintMailing::current()
{
    return s_current;
}

QString WPrintMailing::ShowMe()
{
    WPrintMailing window(App::MainWindow());
    window.exec();
    // An empty answer, as when the dialog is dismissed without either button, is reported as "2",
    // the same value Cancel stores.
    return window.UserInput().isEmpty() ? QStringLiteral("2") : window.UserInput();
}

void WPrintMailing::BBAction1_Action()
{
    const auto *text = static_cast<QRadioButton *>(m_controls->byName.value(QStringLiteral("RBTextMessage")));
    // Anything other than the text option being checked counts as HTML.
    m_userInput = text->isChecked() ? QStringLiteral("Text") : QStringLiteral("HTML");
    accept();
}

void WPrintMailing::BBAction2_Action()
{
    // Cancel stores "2" explicitly, matching what ShowMe returns for an unanswered dialog.
    m_userInput = QStringLiteral("2");
    reject();
}
