// The saved properties of ChoosaList: what a new control on a form starts with, and the
// keys it writes to and reads from the host's property bag.
#include "controls/input/pickora/ChoosaList.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace lumaro::input {

void ChoosaList::initProperties()
{
    m_cancelChr39 = true;
    m_expanded = false;
    m_value = 4;
    m_showTitle = false;
    m_listWidth = 0;
    m_canSetHeight = false;
}

void ChoosaList::writeProperties(QObject *bag)
{
    using control::writeProperty;
    writeProperty(bag, QStringLiteral("Enabled"), getEnabled(), true);
    writeProperty(bag, QStringLiteral("Text"), lstChoice->text(), QString());
    writeProperty(bag, QStringLiteral("Locked"), lstChoice->isReadOnly(), false);
    writeProperty(bag, QStringLiteral("Expanded"), m_expanded, false);
    // The default is the integer 1, which no Boolean equals: the key is always written.
    writeProperty(bag, QStringLiteral("CancelChr39"), m_cancelChr39, QVariant::fromValue<short>(1));
    writeProperty(bag, QStringLiteral("MaxLength"), m_maxLength, 0);
    writeProperty(bag, QStringLiteral("PasswordChar"), m_passwordChar, QString());
    writeProperty(bag, QStringLiteral("SelLength"), getSelLength(), 0);
    writeProperty(bag, QStringLiteral("SelStart"), getSelStart(), 0);
    writeProperty(bag, QStringLiteral("SelText"), getSelText(), QString());
    writeProperty(bag, QStringLiteral("ToolTipText"), lstChoice->toolTip(), QString());
    writeProperty(bag, QStringLiteral("Value"), m_value, 4);
    writeProperty(bag, QStringLiteral("ShowTitle"), m_showTitle, false);
    writeProperty(bag, QStringLiteral("ListWidth"), m_listWidth, 0);
    writeProperty(bag, QStringLiteral("CanSetHeight"), m_canSetHeight, false);
}

void ChoosaList::readProperties(QObject *bag)
{
    const auto read = [bag](const char *key, const QVariant &def) {
        return control::readProperty(bag, QLatin1String(key), def);
    };
    // Text written while loading does not start the filter; the mute ends also when the
    // bag fails on the way.
    QScopedValueRollback<bool> mute(MuteFilter, true);
    letEnabled(read("Enabled", true).toBool());
    lstChoice->setText(read("Text", QString()).toString());
    lstChoice->setReadOnly(read("Locked", false).toBool());
    m_expanded = read("Expanded", false).toBool();  // stored only: loading opens no list
    m_cancelChr39 = read("CancelChr39", QVariant::fromValue<short>(1)).toBool();
    m_maxLength = read("MaxLength", 0).toInt();  // the loaded text stays whole
    applyPasswordChar(read("PasswordChar", QString()).toString().left(1));
    const int selLength = read("SelLength", 0).toInt();
    const int selStart = read("SelStart", 0).toInt();
    const int length = int(lstChoice->text().size());
    const int start = std::clamp(selStart, 0, length);
    if (selLength > 0)
        lstChoice->setSelection(start, std::min(selLength, length - start));
    else
        lstChoice->setCursorPosition(start);
    const QString selText = read("SelText", QString()).toString();
    if (!selText.isEmpty())
        lstChoice->insert(selText);
    lstChoice->setToolTip(read("ToolTipText", QString()).toString());
    m_value = read("Value", 4).toInt();
    m_showTitle = read("ShowTitle", false).toBool();
    m_listWidth = read("ListWidth", 0).toInt();
    MuteFilter = false;
    mute.commit();
    m_canSetHeight = read("CanSetHeight", false).toBool();
}

}  // namespace lumaro::input
