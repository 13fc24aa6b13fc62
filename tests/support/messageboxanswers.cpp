/*
 * Records every message box request and answers it from the queue, falling back to the request's
 * default button; a function given to letShow takes over answering every box. Retry pauses only
 * bump a counter.
 */
#include "support/messageboxanswers.h"

MessageBoxAnswers::MessageBoxAnswers()
{
    m_seams->messageBox = [this](const seams::MessageRequest &request) {
        m_requests.append(request);
        if (m_show)
            return m_show(request);
        return m_answers.isEmpty() ? request.defaultButton : m_answers.takeFirst();
    };
    m_seams->retryPause = [this](std::chrono::milliseconds) { ++m_pauses; };
}

void MessageBoxAnswers::enqueue(seams::MessageButton answer)
{
    m_answers.append(answer);
}

QStringList MessageBoxAnswers::texts() const
{
    QStringList result;
    for (const seams::MessageRequest &request : m_requests)
        result.append(request.text);
    return result;
}

void MessageBoxAnswers::letShow(
    std::function<seams::MessageButton(const seams::MessageRequest &)> show)
{
    m_show = std::move(show);
}
