#pragma once

#include <QMainWindow>
#include <QString>

class QLineEdit;
class QWebEngineView;

namespace zelt::ui {
struct BuiltControls;
}

// WPreviewHTML: renders the HTML body of a mailing with its subject above it, and prints the page.
// The viewer runs no script, loads no plugin, opens no window and follows no link; the only loads it
// lets through are files inside the user's Desktop folder, the base of relative references. One
// window, not modal; a further preview reuses it without raising it.
class WPreviewHTML : public QMainWindow
{
    Q_OBJECT

public:
    // The open window, or a new one (created visible).
    static WPreviewHTML &instance();
    // The open window, or nullptr.
    static WPreviewHTML *current();

    // Opens the window when needed, puts the subject into TFSubject and loads html with the Desktop
    // folder as base. Always true.
    static bool ShowMe(const QString &subject, const QString &html);

    static QString SayTitle(const QString &language = QString());

    QLineEdit *TFSubject() const;
    QWebEngineView *HTMLContents() const { return m_view; }

    Q_INVOKABLE void BBPrint_Action();
    Q_INVOKABLE void BBClose_Action();

    ~WPreviewHTML() override;

private:
    WPreviewHTML();
    void load(const QString &subject, const QString &html);

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    QWebEngineView *m_view = nullptr;
};

namespace zelt::ui {
// Registers the preview under "WPreviewHTML" (texts: subject, HTML) with the application core. The
// executable calls it once at start-up.
void RegisterPreviewWindow();
} // namespace zelt::ui
