#pragma once

#include "platform/seams.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>

// Answers the message boxes of the code under test and records what each one asked, for its own
// lifetime: it installs itself in the seams and puts the previous set back when it goes. Boxes
// beyond the queued answers get their default button. Create it on the test's (UI) thread; boxes
// asked for on a worker arrive here through seams::showMessageBox.
//
// It also makes the connection retry's pauses instant and counts them (from any thread), so that a
// test against an unreachable server does not wait eleven times 500 ms.
class MessageBoxAnswers {
public:
    MessageBoxAnswers();
    MessageBoxAnswers(const MessageBoxAnswers &) = delete;
    MessageBoxAnswers &operator=(const MessageBoxAnswers &) = delete;

    // The answer of the next box not yet answered.
    void enqueue(seams::MessageButton answer);

    // From now on the boxes (still recorded) are shown for real by `show`, e.g. the desktop's
    // showMessageDialog, and answered on screen by the test (see whenModal): for what only a
    // shown box tells, such as where it stands. Queued answers are then not used.
    void letShow(std::function<seams::MessageButton(const seams::MessageRequest &)> show);

    const QList<seams::MessageRequest> &requests() const { return m_requests; }
    QStringList texts() const;
    qsizetype count() const { return m_requests.size(); }
    void clear() { m_requests.clear(); }

    int pauses() const { return m_pauses.load(); }

private:
    seams::ScopedSeams m_seams;
    QList<seams::MessageButton> m_answers;
    std::function<seams::MessageButton(const seams::MessageRequest &)> m_show;
    QList<seams::MessageRequest> m_requests;
    std::atomic<int> m_pauses { 0 };
};
