#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

// The generic question and notice dialogues: a headline (LHeadline), a message (LMessage) and one,
// two or three buttons (BBAction, or BBAction1..BBAction3). Each button stores its number as text in
// UserInput and closes the dialogue; the buttons are its only exits. A notice with one button only informs:
// it opens with the keyboard on its button, and Return or Escape answers it as the button does. Shown modal
// within the asking window (a window-modal sheet), application-modal when there is none; the window title
// is Say1.Notification.
class WGenericDialogue : public QDialog
{
    Q_OBJECT

public:
    // The answer of the last showing: "1", "2" or "3"; "" before any button was pressed.
    QString UserInput;

    // Fills the dialogue, shows it modal and returns the pressed button's number as text.
    QString run(QWidget *parent, const QString &headline, const QString &message,
                const QStringList &captions);

protected:
    explicit WGenericDialogue(int buttonCount);
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Whether the dialogue is a notice with one button rather than a question.
    bool informsOnly() const;

    QLabel *m_headline = nullptr;
    QLabel *m_message = nullptr;
    QList<QPushButton *> m_buttons;
};

// A notice with one button; ShowMe returns "1".
class WGenericOneButtonDialogue : public WGenericDialogue
{
    Q_OBJECT

public:
    // The dialogue's single instance, made on first use.
    static WGenericOneButtonDialogue &instance();
    static QString ShowMe(QWidget *parent, const QString &headline, const QString &message,
                          const QString &caption);

private:
    WGenericOneButtonDialogue();
};

// A question with two buttons, the go-ahead caption first; ShowMe returns "1" or "2".
class WGenericTwoButtonDialogue : public WGenericDialogue
{
    Q_OBJECT

public:
    static WGenericTwoButtonDialogue &instance();
    static QString ShowMe(QWidget *parent, const QString &headline, const QString &message,
                          const QString &caption1, const QString &caption2);

private:
    WGenericTwoButtonDialogue();
};

// A question with three buttons; ShowMe returns "1", "2" or "3".
class WGenericThreeButtonDialogue : public WGenericDialogue
{
    Q_OBJECT

public:
    static WGenericThreeButtonDialogue &instance();
    static QString ShowMe(QWidget *parent, const QString &headline, const QString &message,
                          const QString &caption1, const QString &caption2, const QString &caption3);

private:
    WGenericThreeButtonDialogue();
};

// The notice that a feature needs settings that are missing: "Edit preferences..." (BBOpenConfiguration)
// opens the settings window WManageConfiguration and answers 1; BBCancel answers 2.
class WFeatureRequiresConfiguration : public QDialog
{
    Q_OBJECT

public:
    static WFeatureRequiresConfiguration &instance();
    // Shows the notice as a sheet of parent, application-modal when parent is nullptr; returns 1 or 2.
    static int ShowMe(QWidget *parent);

    static QString SayHeadline(const QString &language = QString());
    static QString SayMessage(const QString &language = QString());
    static QString SayButtonOpenConfiguration(const QString &language = QString());

    int UserInput = 0;

protected:
    void reject() override;

private:
    WFeatureRequiresConfiguration();
};
