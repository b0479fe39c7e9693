#include "ui/settings/wconfig_add_domain.h"

#include "app/menu_bar_main.h"
#include "platform/app_state.h"
#include "texts/say_project.h"
#include "ui/common/layout_builder.h"
#include "ui/settings/settings_layout.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace zelt::ui;

namespace {

constexpr QSize kSheetSize(450, 165);
const QColor kBackground(0xE8, 0xE8, 0xE8);

} // namespace

WConfigAddDomain::WConfigAddDomain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WConfigAddDomain"));
    setWindowTitle(QString());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MenuBarMain::instance().installOn(this);
    auto *content = new QWidget(this);
    content->setFixedSize(kSheetSize);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, kBackground);
    content->setPalette(palette);
    outer->addWidget(content);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    BuiltControls built =
        buildControls(layout::addDomainSheetControls(), content, this, QString(), {}, nullptr);
    m_controls = built.byName;
    applyTabOrder(content);
}

QString WConfigAddDomain::ShowMe(QWidget *parent)
{
    WConfigAddDomain sheet(parent);
    sheet.UserInput = QStringLiteral("*2");
    sheet.exec();
    return sheet.UserInput;
}

void WConfigAddDomain::BBAction1_Action()
{
    if (auto *field = qobject_cast<QLineEdit *>(control(QStringLiteral("TFListEntry"))))
        UserInput = field->text();
    accept();
}

void WConfigAddDomain::BBAction2_Action()
{
    UserInput = QStringLiteral("*2");
    QDialog::reject();
}

void WConfigAddDomain::reject()
{
    // The close box and Escape cancel like the Cancel button.
    BBAction2_Action();
}

void WConfigAddDomain::TFListEntry_TextChange()
{
    auto *field = qobject_cast<QLineEdit *>(control(QStringLiteral("TFListEntry")));
    auto *add = qobject_cast<QAbstractButton *>(control(QStringLiteral("BBAction1")));
    auto *status = qobject_cast<QLabel *>(control(QStringLiteral("STVerifyRecordLabelResults")));
    if (!field || !add || !status)
        return;
    const QString text = field->text();
    if (text.isEmpty()) {
        add->setEnabled(false);
        return;
    }
    if (App::IsDeclinedMailDomainEntry(text)) {
        status->clear();
        add->setEnabled(true);
        return;
    }
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    status->setPalette(palette);
    status->setText(SayProject::StatusKeyFieldInvalidFormatShort());
    add->setEnabled(false);
}
