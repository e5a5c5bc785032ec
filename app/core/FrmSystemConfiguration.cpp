/*
 * Lays out the system settings dialog in one grid: a time sync check with an interval field
 * starting at 1, an editable days box starting at 10, a temperature unit choice, and a Setup
 * button under each group. No control is kept or connected.
 */
#include "app/core/FrmSystemConfiguration.h"

#include "app/core/MainWindowLink.h"
#include "platform/base/CommandButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumaro::core {

FrmSystemConfiguration::FrmSystemConfiguration(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统配置"));
    setWindowIcon(MainWindowIcon());
    auto *days = new QComboBox(this);
    days->setEditable(true);
    days->setEditText(QStringLiteral("10"));
    auto *unit = new QComboBox(this);
    unit->addItems({QStringLiteral("℃"), QStringLiteral("℉")});

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QCheckBox(QStringLiteral("Time Synchronize"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Interval(s)"), this), 1, 0);
    grid->addWidget(new QLineEdit(QStringLiteral("1"), this), 1, 1);
    grid->addWidget(days, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("days"), this), 2, 1);
    grid->addWidget(new platform::CommandButton(QStringLiteral("Setup"), this), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Temperature Unit"), this), 4, 0);
    grid->addWidget(unit, 4, 1);
    grid->addWidget(new platform::CommandButton(QStringLiteral("Setup"), this), 5, 1);
}

}  // namespace lumaro::core
