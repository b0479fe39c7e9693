#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

namespace zelt::ui {
struct BuiltControls;
}

// WCodeGenerator: produces the subscription link, the subscription form, the removal link and the text
// and HTML removal notices for a chosen list and language, ready to copy into a web page or a mailing.
// One window, not modal; it reads the list and language labels and the system mail account's address
// and writes nothing.
class WCodeGenerator : public QMainWindow
{
    Q_OBJECT

public:
    // The open window, or a new one (created visible).
    static WCodeGenerator &instance();
    static WCodeGenerator *current();

    static QString SayTitle(const QString &language = QString());
    static QString SayRBCodeType(const QString &language = QString());
    static QString SayPMMailingList(const QString &language = QString());
    static QString SayPMLanguage(const QString &language = QString());
    static QString SayBBGenerateCode(const QString &language = QString());
    static QString SayBBCopyToClipboard(const QString &language = QString());
    static QString SayPMCommandTypeMenu1(const QString &language = QString());
    static QString SayPMCommandTypeMenu2(const QString &language = QString());
    static QString SayPMCommandTypeMenu3(const QString &language = QString());
    static QString SayPMCommandTypeMenu4(const QString &language = QString());
    static QString SayPMCommandTypeMenu5(const QString &language = QString());
    static QString SayClickHereSubscription(const QString &language = QString());
    static QString SayClickHereRemoval1(const QString &language = QString());
    static QString SayClickHereRemoval2(const QString &language = QString());
    static QString SayAlternativeRemovalText1(const QString &language = QString());
    static QString SayAlternativeRemovalText2(const QString &language = QString());
    static QString SayBasicSubscriptionForm(const QString &language = QString());
    static QString SayReady1(const QString &language = QString());
    static QString SayReady2(const QString &language = QString());

    Q_INVOKABLE void PMCommandType_Open();
    Q_INVOKABLE void PMMailingList_Open();
    Q_INVOKABLE void PMLanguage_Open();
    Q_INVOKABLE void PMCommandType_Change();
    Q_INVOKABLE void PMMailingList_Change();
    Q_INVOKABLE void PMLanguage_Change();
    Q_INVOKABLE void BBGenerateCode_Action();
    Q_INVOKABLE void TASourceCode_TextChange();
    Q_INVOKABLE void BBCopyToClipboard_Action();
    Q_INVOKABLE void BBClose_Action();

    ~WCodeGenerator() override;

protected:
    void ValidateUserInput();

private:
    WCodeGenerator();
    void Event_Resized(int width);

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
};
