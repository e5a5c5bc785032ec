/*
 * Installs a process-wide handler that records each text and answers from the queue, or with the
 * default. The destructor installs a handler that answers Ok to everything.
 */
#include "tests/support/MessageRecorder.h"

namespace lumaro::test {

MessageRecorder::MessageRecorder(platform::MessageAnswer defaultAnswer) : m_default(defaultAnswer)
{
    platform::setMessageHandler([this](const platform::MessageRequest &request) {
        m_texts << request.text;
        if (m_answers.empty())
            return m_default;
        const auto answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    platform::setMessageHandler([](const platform::MessageRequest &) {
        return platform::MessageAnswer::Ok;
    });
}

}  // namespace lumaro::test
