/*
 * Saves a variable's state and sets or removes it; the destructor puts that state back, so a
 * test's change does not reach later tests.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace lumaro::test {

// Names an environment variable, or removes it, while the object lives.
class EnvironmentAt {
public:
    EnvironmentAt(const char *name, const std::optional<QString> &value) : m_name(name)
    {
        // Both the flag and the value are kept, because qgetenv gives empty bytes for an unset
        // variable too; a variable set to an empty value is restored as set.
        m_had = qEnvironmentVariableIsSet(name);
        m_previous = qgetenv(name);
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~EnvironmentAt()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvironmentAt(const EnvironmentAt &) = delete;
    EnvironmentAt &operator=(const EnvironmentAt &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_had = false;
};

}  // namespace lumaro::test
