#pragma once

#include "ui/settings/wmanage_configuration_texts.h"

#include <QDialog>
#include <QHash>
#include <QString>

// The add-domain sheet of the settings window: one entry of the declined-domains list is typed and
// checked as it is typed ("Add entry" only while the whole text is A-Z, a-z, 0-9, ".", "-" or "_").
class WConfigAddDomain : public QDialog
{
    Q_OBJECT

public:
    explicit WConfigAddDomain(QWidget *parent = nullptr);

    // Shows a new sheet modal within parent (the settings window) and returns the entry typed, or "*2"
    // when the sheet was cancelled by its Cancel button, its close box or Escape.
    static QString ShowMe(QWidget *parent);

    // The answer: the entry, or "*2".
    QString UserInput;

    ZELT_WCONFIGADDDOMAIN_TEXTS(ZELT_WCONFIGADDDOMAIN_TEXT_MEMBER)

    // A control by its name; nullptr for an unknown name.
    QWidget *control(const QString &name) const { return m_controls.value(name); }

    Q_INVOKABLE void BBAction1_Action();
    Q_INVOKABLE void BBAction2_Action();
    Q_INVOKABLE void TFListEntry_TextChange();

protected:
    void reject() override;

private:
    QHash<QString, QWidget *> m_controls;
};
