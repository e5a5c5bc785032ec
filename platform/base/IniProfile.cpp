#include "platform/base/IniProfile.h"

#include "platform/base/AnsiText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <optional>

namespace lumaro::platform {
namespace {

QStringList readLines(const QString &file, bool *exists = nullptr)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (exists)
            *exists = false;
        return {};
    }
    if (exists)
        *exists = true;
    QString text = decodeAnsi(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QString key;
    QString value;
};

std::optional<KeyLine> keyLine(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return std::nullopt;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return KeyLine{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

std::optional<QString> findValue(const QString &file, const QString &section, const QString &key)
{
    bool inSection = false;
    for (const QString &line : readLines(file)) {
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (auto kv = keyLine(line); kv && sameName(kv->key, key))
            return unquote(kv->value);
    }
    return std::nullopt;
}

bool breaksFile(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || text.contains(QChar(0));
}

}  // namespace

QString readProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue, int bufferSize)
{
    const QString value = findValue(file, section, key).value_or(defaultValue);
    return truncateAnsi(value, std::max(0, bufferSize - 1));
}

int readProfileInt(const QString &file, const QString &section, const QString &key,
                   int defaultValue)
{
    const auto value = findValue(file, section, key);
    if (!value)
        return defaultValue;
    const QString t = value->trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 n = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        n = n * 10 + (t[i].unicode() - '0');
        if (n > std::numeric_limits<int>::max())
            n = std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -n : n);
}

bool writeProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || k.isEmpty() || breaksFile(s) || breaksFile(k) || breaksFile(value)
        || s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('='))
        || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';'))
        || !fitsAnsi(s) || !fitsAnsi(k) || !fitsAnsi(value))
        return false;

    QStringList lines = readLines(file);
    const QString newLine = k + QLatin1Char('=') + value;

    int sectionStart = -1;  // index of the header line
    int sectionEnd = -1;    // index one past the last line of the section
    for (int i = 0; i < lines.size(); ++i) {
        if (auto name = sectionName(lines[i])) {
            if (sectionStart >= 0 && sectionEnd < 0)
                sectionEnd = i;
            if (sectionStart < 0 && sameName(*name, s))
                sectionStart = i;
        }
    }
    if (sectionStart >= 0 && sectionEnd < 0)
        sectionEnd = lines.size();

    if (sectionStart < 0) {
        lines << QLatin1Char('[') + s + QLatin1Char(']') << newLine;
    } else {
        bool replaced = false;
        int lastContent = sectionStart;
        for (int i = sectionStart + 1; i < sectionEnd; ++i) {
            if (!lines[i].trimmed().isEmpty())
                lastContent = i;
            if (auto kv = keyLine(lines[i]); kv && sameName(kv->key, k)) {
                lines[i] = kv->key + QLatin1Char('=') + value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            lines.insert(lastContent + 1, newLine);
    }

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encodeAnsi(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace lumaro::platform
