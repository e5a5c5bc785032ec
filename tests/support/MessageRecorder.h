#pragma once

#include "platform/base/MessageBox.h"

#include <QStringList>
#include <deque>

namespace lumaro::test {

// Records every message box shown while it lives and answers them from a queue
// (Ok, or the default answer, when the queue is empty).
class MessageRecorder {
public:
    explicit MessageRecorder(platform::MessageAnswer defaultAnswer = platform::MessageAnswer::Ok);
    ~MessageRecorder();

    void queueAnswer(platform::MessageAnswer answer) { m_answers.push_back(answer); }
    const QStringList &texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    QStringList m_texts;
    std::deque<platform::MessageAnswer> m_answers;
    platform::MessageAnswer m_default;
};

}  // namespace lumaro::test
