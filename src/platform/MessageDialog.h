#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <memory>

namespace Veltora::Platform {

// One button of a message dialog; its label is shown exactly as given.
struct UICommand
{
    QString Label;
    QVariant Id;
};

// What a presenter is asked to show.
struct DialogRequest
{
    QString Content;
    QString Title;
    QStringList Labels;
    int DefaultCommandIndex = 0;
    int CancelCommandIndex = -1;
};

// Shows dialogs one at a time and reports the index of the chosen command (-1: dismissed).
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    virtual QCoro::Task<int> present(DialogRequest request) = 0;
};

// An awaited message dialog: content, optional title and commands.
class MessageDialog
{
public:
    explicit MessageDialog(QString content, QString title = {});

    QString Content;
    QString Title;
    QList<UICommand> Commands;
    int DefaultCommandIndex = 0;
    int CancelCommandIndex = -1;

    // Shows the dialog and completes with the index of the chosen command in Commands, or -1 when
    // it was dismissed without one. A dialog without commands shows the platform's single close command.
    QCoro::Task<int> ShowAsync() const;

    static void setPresenter(std::shared_ptr<DialogPresenter> presenter);
    static DialogPresenter &presenter();
};

// The presenter the QML window shows: it queues requests, exposes the one being shown, and the
// markup answers with Choose(index).
class QmlDialogPresenter : public QObject, public DialogPresenter
{
    Q_OBJECT
    Q_PROPERTY(bool Showing READ Showing NOTIFY CurrentChanged)
    Q_PROPERTY(QString Content READ Content NOTIFY CurrentChanged)
    Q_PROPERTY(QString Title READ Title NOTIFY CurrentChanged)
    Q_PROPERTY(QStringList Labels READ Labels NOTIFY CurrentChanged)
    Q_PROPERTY(int DefaultCommandIndex READ DefaultCommandIndex NOTIFY CurrentChanged)
public:
    explicit QmlDialogPresenter(QObject *parent = nullptr);
    QCoro::Task<int> present(DialogRequest request) override;

    bool Showing() const { return m_showing; }
    QString Content() const { return m_current.Content; }
    QString Title() const { return m_current.Title; }
    QStringList Labels() const { return m_current.Labels; }
    int DefaultCommandIndex() const { return m_current.DefaultCommandIndex; }

    Q_INVOKABLE void Choose(int index);
    // Back or Escape: the cancel command when there is one, otherwise a dismissal.
    Q_INVOKABLE void Dismiss();

signals:
    void CurrentChanged();
    void Chosen(quint64 ticket, int index);

private:
    void showNext();

    QList<std::pair<quint64, DialogRequest>> m_queue;
    DialogRequest m_current;
    quint64 m_currentTicket = 0;
    quint64 m_nextTicket = 1;
    bool m_showing = false;
};

// Test presenter: records every dialog and answers from a script (default: the first command).
class ScriptedDialogPresenter : public DialogPresenter
{
public:
    QCoro::Task<int> present(DialogRequest request) override;

    QList<DialogRequest> shown;
    QList<int> answers;
};

} // namespace Veltora::Platform
