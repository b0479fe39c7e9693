#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class QPainter;

namespace zelt::ui {
struct BuiltControls;
}

// WAboutMe: the program's full name, its release and the date of its first launch, with buttons to the
// maker's web pages and to the update window. One window, not modal.
class WAboutMe : public QMainWindow
{
    Q_OBJECT

public:
    static WAboutMe &instance();
    static WAboutMe *current();
    static void showWindow();

    static QString SayButtonWebsite(const QString &language = QString());
    static QString SayButtonAssistance(const QString &language = QString());
    static QString SayButtonCheckUpdates(const QString &language = QString());
    static QString SaySoftwareDetails(const QString &language = QString());
    static QString SaySoftwareVersion(const QString &language = QString());
    static QString SayInitialExecution(const QString &language = QString());

    // The system's long date text of an SQL date-time text; empty when the text is no date.
    static QString DateStringConverter(const QString &sqlDateTime);

    Q_INVOKABLE void CLogo_Paint(QPainter *g);
    Q_INVOKABLE void BBVisitWebsite_Action();
    Q_INVOKABLE void BBVisitAssistance_Action();
    Q_INVOKABLE void BBUpdatesCheck_Action();
    Q_INVOKABLE void BBClose_Action();

    ~WAboutMe() override;

private:
    WAboutMe();

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
};
