#include "ui/main/window_frame.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "engines/archive_settlement.h"
#include "platform/app_state.h"
#include "platform/ticks.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"
#include "ui/main/start_page.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace zelt::ui {

namespace {

// The share of a width that one of the profile form's fields takes, the fraction dropped.
int share(int width, double percent, double extra = 0)
{
    return int(width * percent / 100 + extra);
}

// Places a control at a left edge and, when width > 0, a width given in the content area's coordinates.
class Placer
{
public:
    explicit Placer(MainWindowParts &window) : m_window(window) {}

    QWidget *get(const char *name) const { return m_window.control(QString::fromLatin1(name)); }
    // The control's left edge in the content area's coordinates.
    int left(const char *name) const
    {
        QWidget *control = get(name);
        return control ? control->mapTo(m_window.contentArea(), QPoint()).x() : 0;
    }
    int width(const char *name) const
    {
        QWidget *control = get(name);
        return control ? control->width() : 0;
    }
    void place(const char *name, int left, int width = -1) const
    {
        QWidget *control = get(name);
        if (!control)
            return;
        const int origin = control->parentWidget()->mapTo(m_window.contentArea(), QPoint()).x();
        control->setGeometry(left - origin, control->y(), width >= 0 ? width : control->width(),
                             control->height());
    }

private:
    MainWindowParts &m_window;
};

} // namespace

QPoint centredTopLeft(const QSize &screen, const QSize &window)
{
    const int top = int(screen.height() / 2.0 - window.height() / 2.0);
    const int left = int(screen.width() / 2.0 - window.width() / 2.0);
    return QPoint(left, top);
}

void placeForWindowSize(MainWindowParts &window)
{
    const int w = window.contentArea()->width();
    const int h = window.contentArea()->height();

    // Separator lines: each ends 35 pixels before the right edge; some keep a distance to the bottom.
    const struct
    {
        const char *name;
        int fromBottom; // 0: the line keeps its height
    } lines[] = {
        {"Tab1Line1", 0},   {"Tab2Line1", 0}, {"Tab2Line2", 180}, {"Tab3Line1", 263}, {"Tab4Line1", 373},
        {"Tab5Line1", 0},   {"Tab6Line1", 0}, {"Tab7Line1", 0},   {"Tab7Line2", 180}, {"Tab8Line1", 0},
        {"Tab8Line2", 180}, {"Tab9Line1", 0}, {"Tab9Line2", 237},
    };
    for (const auto &line : lines) {
        auto *control = window.control<Line>(QString::fromLatin1(line.name));
        if (!control)
            continue;
        control->setX2(w - 35);
        if (line.fromBottom)
            control->setY(h - line.fromBottom);
    }

    const Placer p(window);
    // The start page's buttons stay centred; later rows read what earlier rows set.
    p.place("Tab1BBUsers", int(w / 2.0 - 100));
    p.place("Tab1BBRedidaza", p.left("Tab1BBUsers") - p.width("Tab1BBRedidaza") - 12);
    p.place("Tab1BBArchive", p.left("Tab1BBUsers") + p.width("Tab1BBUsers") + 12);
    p.place("Tab1BBRemoteListManagement", int(w / 2.0 - 312));

    // The profile form's first row: address, salutation, first and last name.
    const int a = w - 106;
    p.place("Tab3STRecordEMail", p.left("Tab3STRecordEMail"), share(a, 39.8104));
    p.place("Tab3TFRecordEMail", p.left("Tab3TFRecordEMail"), p.width("Tab3STRecordEMail"));
    const int salutationLeft = 35 + p.width("Tab3STRecordEMail") + 12;
    p.place("Tab3STRecordSalutation", salutationLeft, share(a, 11.8483));
    p.place("Tab3TFRecordSalutation", salutationLeft, p.width("Tab3STRecordSalutation"));
    p.place("Tab3STRecordFirstName",
            p.left("Tab3STRecordSalutation") + p.width("Tab3STRecordSalutation") + 12, share(a, 24.1706));
    p.place("Tab3TFRecordFirstName",
            p.left("Tab3TFRecordSalutation") + p.width("Tab3TFRecordSalutation") + 12,
            p.width("Tab3STRecordFirstName"));
    p.place("Tab3STRecordLastName", p.left("Tab3STRecordFirstName") + p.width("Tab3STRecordFirstName") + 12,
            share(a, 24.1706));
    p.place("Tab3TFRecordLastName", p.left("Tab3TFRecordFirstName") + p.width("Tab3TFRecordFirstName") + 12,
            p.width("Tab3STRecordLastName"));

    // The custom fields, two rows of three; the last of each row takes the rounding's pixel.
    const int b = w - 488;
    const char *const rows[2][6] = {
        {"Tab3STRecordCustom1", "Tab3TFRecordCustom1", "Tab3STRecordCustom2", "Tab3TFRecordCustom2",
         "Tab3STRecordCustom3", "Tab3TFRecordCustom3"},
        {"Tab3STRecordCustom4", "Tab3TFRecordCustom4", "Tab3STRecordCustom5", "Tab3TFRecordCustom5",
         "Tab3STRecordCustom6", "Tab3TFRecordCustom6"},
    };
    for (const auto &row : rows) {
        const auto &[label1, field1, label2, field2, label3, field3] = row;
        p.place(label1, p.left(label1), share(b, 33.3333));
        p.place(field1, p.left(field1), p.width(label1));
        p.place(label2, 427 + p.width(label1) + 12, share(b, 33.3333));
        p.place(field2, 427 + p.width(field1) + 12, p.width(label2));
        p.place(label3, p.left(label2) + p.width(label2) + 12, share(b, 33.3333, 1));
        p.place(field3, p.left(field2) + p.width(field2) + 12, p.width(label3) + 1);
    }
}

void pageChecks(MainWindowParts &window)
{
    TabPanel *contents = window.TPContents();
    if (!contents)
        return;
    switch (contents->value()) {
    case 0:
        window.background().homeScreenStatistics().start();
        break;
    case 4:
        // A mailing whose run ended without writing its row: the refresh writes it now if it can.
        if (engines::archivedMailingsUnsettled())
            Databases::ContentsGet(Databases::ContentsPage::Archive);
        break;
    case 7:
        if (auto *line = window.control<QLabel>(QStringLiteral("Tab8STRecordStatistics"))) {
            line->setText(
                texts::schedulerSentence(App::ConfigDetails().boolean(QStringLiteral("ScheduledRedidazaStatus"))));
        }
        break;
    default:
        break;
    }
}

} // namespace zelt::ui
