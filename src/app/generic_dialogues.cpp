#include "app/generic_dialogues.h"

#include "app/message_keys.h"
#include "app/window_registry.h"
#include "texts/say1.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The layout every notice of this kind shares, top to bottom: headline, rule, message, buttons on the right.
struct NoticeParts
{
    QLabel *headline;
    QLabel *message;
    QHBoxLayout *buttons;
};

NoticeParts buildNotice(QDialog *dialog)
{
    dialog->setWindowTitle(Say1::Notification());
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog->setMinimumWidth(540);

    auto *layout = new QVBoxLayout(dialog);
    auto *headline = new QLabel(dialog);
    headline->setObjectName(QStringLiteral("LHeadline"));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    auto *line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    // The message sits in an area of its own, which scrolls it where it is taller than the screen allows.
    QLabel *message = nullptr;
    QScrollArea *area = App::newMessageArea(dialog, dialog, &message);
    area->setWidgetResizable(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);

    layout->addWidget(headline);
    layout->addWidget(line);
    layout->addWidget(area, 1);
    layout->addLayout(buttons);
    // A notice carries no menu bar: it only asks and tells.
    return {headline, message, buttons};
}

// Gives the dialogue the height its whole message needs at the dialogue's width, up to four fifths of the
// screen's height; a longer message scrolls in its area, which then takes a tab stop after the buttons (its
// keys scroll it). Called whenever the message changes.
void fitMessage(QDialog *dialog, QLabel *message)
{
    auto *area = dialog->findChild<QScrollArea *>(QStringLiteral("LMessageArea"));
    QLayout *layout = dialog->layout();
    area->setMinimumHeight(0);
    area->setMaximumHeight(QWIDGETSIZE_MAX);
    layout->invalidate();
    const int width = std::max(dialog->minimumWidth(), layout->minimumSize().width());
    const QMargins margins = layout->contentsMargins();
    const int textHeight = message->heightForWidth(width - margins.left() - margins.right());
    area->setFixedHeight(textHeight);
    layout->invalidate();
    const QScreen *screen = dialog->screen();
    const int most = screen ? screen->availableGeometry().height() * 4 / 5 : 600;
    const int over = layout->sizeHint().height() - most;
    const bool scrolls = over > 0;
    if (scrolls)
        area->setFixedHeight(textHeight - over);
    area->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
    // The dialogue's least size is the one its layout last set, for the message shown before: set now for
    // this one, it lets the dialogue become smaller than it was.
    layout->invalidate();
    layout->activate();
    dialog->resize(width, layout->sizeHint().height());
}

// Shows a dialogue modal within parent (a sheet), or application-modal without one, and waits.
int execModal(QDialog *dialog, QWidget *parent)
{
    dialog->setParent(parent, dialog->windowFlags());
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const int result = dialog->exec();
    // The single instance must not die with a window that asked once.
    dialog->setParent(nullptr, dialog->windowFlags());
    return result;
}

// The single instance of a dialogue class; a nested use while it is already showing gets a fresh one.
template <typename Dialogue> Dialogue &singleInstance(QPointer<Dialogue> &pointer, Dialogue *(*make)())
{
    if (!pointer)
        pointer = make();
    return *pointer;
}

} // namespace

WGenericDialogue::WGenericDialogue(int buttonCount)
{
    const NoticeParts parts = buildNotice(this);
    m_headline = parts.headline;
    m_message = parts.message;
    for (int i = 1; i <= buttonCount; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(buttonCount == 1 ? QStringLiteral("BBAction")
                                               : QStringLiteral("BBAction%1").arg(i));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] {
            UserInput = QString::number(i);
            done(i);
        });
        parts.buttons->addWidget(button);
        m_buttons.append(button);
    }
    // A notice that only informs has one answer, which Return gives as well (and Escape, see reject()). A
    // question's buttons answer only when pressed, so that no key alone picks its go-ahead.
    if (informsOnly())
        m_buttons.constFirst()->setDefault(true);
    // The keys go around from the last button, the one that abandons, to the others in their order; the
    // message comes before the last one again.
    QList<QWidget *> keys{m_buttons.constLast()};
    for (QPushButton *button : m_buttons.first(m_buttons.size() - 1))
        keys.append(button);
    App::orderNoticeKeys(this, keys);
}

bool WGenericDialogue::informsOnly() const
{
    return m_buttons.size() == 1;
}

QString WGenericDialogue::run(QWidget *parent, const QString &headline, const QString &message,
                              const QStringList &captions)
{
    m_headline->setText(headline);
    m_message->setText(message);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setText(captions.value(i));
    fitMessage(this, m_message);
    UserInput.clear();
    // The keyboard starts on the last button, also when another control took it at the last showing: a
    // notice's only one, a question's that abandons, so that no stray key goes ahead.
    m_buttons.constLast()->setFocus();
    execModal(this, parent);
    return UserInput;
}

void WGenericDialogue::reject()
{
    // Escape answers a notice as its button does; a question stays until one of its buttons is pressed.
    if (informsOnly())
        m_buttons.constFirst()->click();
}

void WGenericDialogue::closeEvent(QCloseEvent *event)
{
    // An answer has been given when a button closed the dialogue; anything else is refused.
    if (UserInput.isEmpty() && isVisible())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

namespace {

// Runs the shared instance, or a one-off copy when the shared one is already on screen (a question
// asked from within another's wait).
template <typename Dialogue>
QString runDialogue(Dialogue &shared, QWidget *parent, const QString &headline, const QString &message,
                    const QStringList &captions, Dialogue *(*make)())
{
    if (!shared.isVisible())
        return shared.run(parent, headline, message, captions);
    std::unique_ptr<Dialogue> once(make());
    return once->run(parent, headline, message, captions);
}

QPointer<WGenericOneButtonDialogue> g_one;
QPointer<WGenericTwoButtonDialogue> g_two;
QPointer<WGenericThreeButtonDialogue> g_three;
QPointer<WFeatureRequiresConfiguration> g_feature;

} // namespace

WGenericOneButtonDialogue::WGenericOneButtonDialogue() : WGenericDialogue(1)
{
    setObjectName(QStringLiteral("WGenericOneButtonDialogue"));
}

WGenericOneButtonDialogue &WGenericOneButtonDialogue::instance()
{
    return singleInstance<WGenericOneButtonDialogue>(g_one, [] { return new WGenericOneButtonDialogue; });
}

QString WGenericOneButtonDialogue::ShowMe(QWidget *parent, const QString &headline, const QString &message,
                                          const QString &caption)
{
    return runDialogue<WGenericOneButtonDialogue>(instance(), parent, headline, message, {caption},
                                                  [] { return new WGenericOneButtonDialogue; });
}

WGenericTwoButtonDialogue::WGenericTwoButtonDialogue() : WGenericDialogue(2)
{
    setObjectName(QStringLiteral("WGenericTwoButtonDialogue"));
}

WGenericTwoButtonDialogue &WGenericTwoButtonDialogue::instance()
{
    return singleInstance<WGenericTwoButtonDialogue>(g_two, [] { return new WGenericTwoButtonDialogue; });
}

QString WGenericTwoButtonDialogue::ShowMe(QWidget *parent, const QString &headline, const QString &message,
                                          const QString &caption1, const QString &caption2)
{
    return runDialogue<WGenericTwoButtonDialogue>(instance(), parent, headline, message, {caption1, caption2},
                                                  [] { return new WGenericTwoButtonDialogue; });
}

WGenericThreeButtonDialogue::WGenericThreeButtonDialogue() : WGenericDialogue(3)
{
    setObjectName(QStringLiteral("WGenericThreeButtonDialogue"));
}

WGenericThreeButtonDialogue &WGenericThreeButtonDialogue::instance()
{
    return singleInstance<WGenericThreeButtonDialogue>(g_three,
                                                       [] { return new WGenericThreeButtonDialogue; });
}

QString WGenericThreeButtonDialogue::ShowMe(QWidget *parent, const QString &headline, const QString &message,
                                            const QString &caption1, const QString &caption2,
                                            const QString &caption3)
{
    return runDialogue<WGenericThreeButtonDialogue>(instance(), parent, headline, message,
                                                    {caption1, caption2, caption3},
                                                    [] { return new WGenericThreeButtonDialogue; });
}

QString WFeatureRequiresConfiguration::SayHeadline(const QString &language)
{
    return zelt::texts::lookup("WFeatureRequiresConfiguration", "WFeatureRequiresConfiguration.SayHeadline",
                               "This feature requires proper software configuration !", language);
}

QString WFeatureRequiresConfiguration::SayMessage(const QString &language)
{
    return zelt::texts::lookup(
        "WFeatureRequiresConfiguration", "WFeatureRequiresConfiguration.SayMessage",
        "My configuration is incomplete; please go to the configuration window and fill in all "
        "required elements.",
        language);
}

QString WFeatureRequiresConfiguration::SayButtonOpenConfiguration(const QString &language)
{
    return zelt::texts::lookup("WFeatureRequiresConfiguration",
                               "WFeatureRequiresConfiguration.SayButtonOpenConfiguration",
                               "Edit preferences...", language);
}

WFeatureRequiresConfiguration::WFeatureRequiresConfiguration()
{
    setObjectName(QStringLiteral("WFeatureRequiresConfiguration"));
    const NoticeParts parts = buildNotice(this);
    parts.headline->setText(SayHeadline());
    parts.message->setText(SayMessage());
    auto *open = new QPushButton(SayButtonOpenConfiguration(), this);
    open->setObjectName(QStringLiteral("BBOpenConfiguration"));
    open->setAutoDefault(false);
    auto *cancel = new QPushButton(Say1::Cancel(), this);
    cancel->setObjectName(QStringLiteral("BBCancel"));
    cancel->setAutoDefault(false);
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(open);
    App::orderNoticeKeys(this, {cancel, open});
    fitMessage(this, parts.message);
    connect(open, &QPushButton::clicked, this, [this] {
        UserInput = 1;
        App::ShowWindow(QStringLiteral("WManageConfiguration"));
        done(1);
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        UserInput = 2;
        done(2);
    });
}

void WFeatureRequiresConfiguration::reject()
{
    // Escape or the close box count as cancel.
    UserInput = 2;
    done(2);
}

WFeatureRequiresConfiguration &WFeatureRequiresConfiguration::instance()
{
    return singleInstance<WFeatureRequiresConfiguration>(g_feature,
                                                         [] { return new WFeatureRequiresConfiguration; });
}

int WFeatureRequiresConfiguration::ShowMe(QWidget *parent)
{
    WFeatureRequiresConfiguration &notice = instance();
    notice.UserInput = 2;
    execModal(&notice, parent);
    return notice.UserInput;
}
