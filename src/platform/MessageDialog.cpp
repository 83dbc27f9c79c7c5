/*
 * Turns a message dialog into a request and hands it to a shared presenter, whose task yields the
 * index of the chosen command. The QML presenter queues requests under tickets and shows one at a
 * time; a waiting coroutine wakes on Chosen and finishes only when the ticket is its own. The
 * scripted presenter records the request and answers at once from its list.
 */
#include "MessageDialog.h"

#include <QCoro/QCoroSignal>

namespace Veltora::Platform {

namespace {
std::shared_ptr<DialogPresenter> &currentPresenter()
{
    static std::shared_ptr<DialogPresenter> presenter;
    return presenter;
}
} // namespace

MessageDialog::MessageDialog(QString content, QString title) : Content(std::move(content)), Title(std::move(title)) {}

QCoro::Task<int> MessageDialog::ShowAsync() const
{
    DialogRequest request{Content, Title, {}, DefaultCommandIndex, CancelCommandIndex};
    for (const UICommand &command : Commands)
        request.Labels.append(command.Label);
    // The added close button has index 0, so pressing it returns 0 although Commands is empty.
    if (request.Labels.isEmpty())
        request.Labels.append(QStringLiteral("Закрыть"));
    co_return co_await presenter().present(std::move(request));
}

void MessageDialog::setPresenter(std::shared_ptr<DialogPresenter> presenter)
{
    currentPresenter() = std::move(presenter);
}

DialogPresenter &MessageDialog::presenter()
{
    auto &presenter = currentPresenter();
    // The scripted presenter is made on first use and kept, so passing null to setPresenter also
    // leads back to it.
    if (!presenter)
        presenter = std::make_shared<ScriptedDialogPresenter>();
    return *presenter;
}

QmlDialogPresenter::QmlDialogPresenter(QObject *parent) : QObject(parent) {}

QCoro::Task<int> QmlDialogPresenter::present(DialogRequest request)
{
    const quint64 ticket = m_nextTicket++;
    m_queue.append({ticket, std::move(request)});
    // Only an idle presenter starts here; otherwise the request waits until Choose answers the
    // dialog on show and calls showNext.
    if (!m_showing)
        showNext();
    QPointer<QmlDialogPresenter> self(this);
    while (self) {
        const auto [chosenTicket, index] = co_await qCoro(this, &QmlDialogPresenter::Chosen);
        if (chosenTicket == ticket)
            co_return index;
    }
    co_return -1;
}

void QmlDialogPresenter::showNext()
{
    if (m_queue.isEmpty()) {
        m_showing = false;
        m_current = {};
        emit CurrentChanged();
        return;
    }
    auto [ticket, request] = m_queue.takeFirst();
    m_currentTicket = ticket;
    m_current = std::move(request);
    m_showing = true;
    emit CurrentChanged();
}

void QmlDialogPresenter::Choose(int index)
{
    if (!m_showing)
        return;
    const quint64 ticket = m_currentTicket;
    // An index outside the labels counts as a dismissal: with two labels, 2 becomes -1. Dismiss
    // relies on this when the cancel index is out of range.
    if (index < 0 || index >= m_current.Labels.size())
        index = -1;
    // While the awaiting code goes on, a dialog it shows waits in the queue behind this one.
    emit Chosen(ticket, index);
    showNext();
}

void QmlDialogPresenter::Dismiss()
{
    Choose(m_current.CancelCommandIndex);
}

QCoro::Task<int> ScriptedDialogPresenter::present(DialogRequest request)
{
    shown.append(request);
    int answer = answers.isEmpty() ? 0 : answers.takeFirst();
    co_return answer;
}

} // namespace Veltora::Platform
