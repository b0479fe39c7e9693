#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class QLineEdit;
class QPrinter;
class QWebEngineView;

namespace zelt::ui {
struct BuiltControls;
class PreviewPage;
class PreviewRequestGuard;
} // namespace zelt::ui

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
    // Every request of the shown content with the guard's decision ("allowed <url>", "blocked <url>").
    QStringList requestDecisions() const;

    Q_INVOKABLE void BBPrint_Action();
    Q_INVOKABLE void BBClose_Action();

    ~WPreviewHTML() override;

private:
    WPreviewHTML();
    void load(const QString &subject, const QString &html);

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    QWebEngineView *m_view = nullptr;
    zelt::ui::PreviewPage *m_page = nullptr;
    zelt::ui::PreviewRequestGuard *m_guard = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};

namespace zelt::ui {
// Registers the preview under "WPreviewHTML" (texts: subject, HTML) with the application core. The
// executable calls it once at start-up.
void RegisterPreviewWindow();
} // namespace zelt::ui
