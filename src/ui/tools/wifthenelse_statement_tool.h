#pragma once

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QString>

class QComboBox;
class QLabel;

class QPushButton;


namespace zelt::ui {
class TextArea;
class TextField;
struct BuiltControls;
} // namespace zelt::ui

// WIfThenElseStatementTool: the command-block builder. The list owner picks a command tag and an
// operator, types the comparison value, the then-text and an optional else-text, and inserts the block
// into the body being edited or copies it to the clipboard. One instance at a time, modal for the whole
// application, made anew for every use.
class WIfThenElseStatementTool : public QDialog
{
    Q_OBJECT

public:
    // Shows a new builder modally and returns its block when "Insert command block into text" closed
    // it, the empty text when Close or the close box did.
    static QString ShowMe();

    // The builder while it is open (for the body editors and tests), else nullptr.
    static WIfThenElseStatementTool *current();

    static QString SayTitle(const QString &language = QString());
    static QString SayIf(const QString &language = QString());
    static QString SayThenShow(const QString &language = QString());
    static QString SayElseShow(const QString &language = QString());
    static QString SayInsertToText(const QString &language = QString());
    static QString SayCopyToClipboard(const QString &language = QString());
    static QString SayErrorReservedKeywords(const QString &language = QString());

    // The block as Insert last stored it; empty until then.
    QString CommandBlock() const { return m_commandBlock; }

    explicit WIfThenElseStatementTool(QWidget *parent = nullptr);
    ~WIfThenElseStatementTool() override;

    // Handlers, bound by name from the layout.
    Q_INVOKABLE void PMCommandTag_Open();
    Q_INVOKABLE void PMOperator_Open();
    Q_INVOKABLE void PMCommandTag_Change();
    Q_INVOKABLE void PMOperator_Change();
    Q_INVOKABLE void TFConditionValue_TextChange();
    Q_INVOKABLE void TAConditionThen_TextChange();
    Q_INVOKABLE void TAConditionElse_TextChange();
    Q_INVOKABLE bool TAConditionThen_ConstructContextualMenu(QMenu *base, int x, int y);
    Q_INVOKABLE bool TAConditionElse_ConstructContextualMenu(QMenu *base, int x, int y);
    Q_INVOKABLE bool TAConditionThen_ContextualMenuAction(QAction *hitItem);
    Q_INVOKABLE bool TAConditionElse_ContextualMenuAction(QAction *hitItem);
    Q_INVOKABLE void BBInsertCommandBlock_Action();
    Q_INVOKABLE void BBCopyCommandBlock_Action();
    Q_INVOKABLE void BBClose_Action();

protected:
    // The block of the current inputs.
    QString CreateCommandBlock() const;
    // Sets the two action buttons and the status line from the current inputs.
    void ValidateUserInput();

private:
    QString m_commandBlock;
    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
};
