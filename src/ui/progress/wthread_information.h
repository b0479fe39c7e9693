#pragma once

#include "engines/progress_view.h"
#include "platform/shared_dictionary.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// WThreadInformation: the small floating window in which a background task (a mailing run or preview,
// remote management, an import or export) shows its progress and result and offers its cancel button.
// One window per run; making it shows it in the lower right corner of the main screen. The engine's
// poller drives it through ProgressView; the window itself only places itself, forwards a cancel request
// to the engine named by its origin, closes on "Close" and, for an automatic remote-management run, closes
// itself 30 seconds after the run has ended. It deletes itself when closed.
class WThreadInformation : public QMainWindow, public zelt::engines::ProgressView
{
    Q_OBJECT

public:
    // The hand-over dictionary of an origin ("SendMailing", "RemoteManagement", "DataExchange"), or null
    // before that engine's first run. The main window installs it once; the window reads it at each use.
    using CommunicationProvider =
        std::function<std::shared_ptr<zelt::platform::SharedDictionary>(const QString &origin)>;
    static void setCommunicationProvider(CommunicationProvider provider);

    // Makes the window, places it (Event_Open) and shows it.
    explicit WThreadInformation(QWidget *parent = nullptr);
    ~WThreadInformation() override;

    // The window's own texts, in the current language.
    static QString SayTitle();
    static QString SayReady();
    static QString SayTitleSendMailing();
    static QString SayTitleSendMailingPreview();
    static QString SayTitleDataExchange();
    static QString SayTitleRemoteManagement();

    // Stores the origin; for an automatic remote-management run (its dictionary holds "AutoExecutionFlag")
    // arms the self-closing. Shows and moves nothing.
    void ShowMe(const QString &origin);
    QString MyOrigin() const { return m_origin; }
    // Whether the self-closing is armed (CounterActivate) and the tick count it closes after (CounterStop).
    bool CounterActivate() const { return m_counterActivate; }
    qint64 CounterStop() const { return m_counterStop; }

    // Controls, named as in the layout.
    QLabel *STThreadInformation = nullptr;
    QPushButton *BBCancelThread = nullptr;
    QProgressBar *PBTask = nullptr;
    QLabel *STThreadStatus = nullptr;
    QTimer *TimerWindowAutoClose = nullptr;

    // ProgressView.
    void setStatusText(const QString &text) override;
    void setStatusColor(zelt::engines::RgbColor color) override;
    void setInformationText(const QString &text) override;
    void setBarMaximum(int maximum) override;
    void setBarValue(int value) override;
    void setButtonEnabled(bool enabled) override;
    void setButtonCaption(const QString &caption) override;

public slots:
    // The button: "Cancel" forwards the request to the origin's engine, "Close" closes, anything else
    // ("Please wait...") does nothing.
    void BBCancelThread_Action();
    // Once a second: the armed self-closing.
    void TimerWindowAutoClose_Action();
    // The mouse entered: a parked automatic remote-management window comes into view and stays open.
    void Event_MouseEnter();

    // Parks the window: its top edge 40 pixels above the bottom of the available screen area, so that
    // only its top shows, until the mouse brings it up (an automatic remote-management run).
    void park();
    // The part of the main screen that windows may use (the screen less the panels of the desktop).
    static QRect availableArea();

protected:
    void enterEvent(QEnterEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Event_Open();
    // Puts the window's lower right corner, frame included, the chosen distance from that of the
    // available screen area, the whole window inside that area.
    void placeInCorner();
    // Until the user moves it, the window keeps to its corner whenever its size or its frame changes.
    void followCorner();
    // Grows the window, within the available area, until its information text can be read whole.
    void fitInformation();
    std::shared_ptr<zelt::platform::SharedDictionary> communication(const QString &origin) const;
    bool isAutomaticRemoteManagement() const;

    QString m_origin;
    qint64 m_counterStop = 0;
    bool m_counterActivate = false;
    // Distance of the lower right corner from the available area's, chosen once when the window is made.
    QPoint m_cornerGap;
    // Whether the window keeps to its corner (from its first placement on), and where it was put lately:
    // the frame's top left corners and the content's (a frame the window system adds later moves the one
    // but not the other, and the window system may report an earlier place after a later one was asked).
    bool m_keepsCorner = false;
    QList<QPoint> m_placedAt;
};
