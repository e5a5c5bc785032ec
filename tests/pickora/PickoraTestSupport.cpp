#include "PickoraTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace lumaro::test {

PickoraRig::PickoraRig() : m_form(std::make_unique<control::HostForm>())
{
    const ToolRun run = regsvr32({"/s", binFile("Pickora.ocx")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    m_form->resize(640, 400);
    m_form->show();
    m_form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
}

PickoraRig::~PickoraRig()
{
    m_form.reset();
}

control::SitedControl *PickoraRig::add(const QString &name, const QRect &twips)
{
    QString error;
    control::SitedControl *c = m_form->addControl(QStringLiteral("Pickora.ChoosaList"), name, twips, &error);
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

QLineEdit *PickoraRig::box(const QString &name)
{
    return widget(name)->findChild<QLineEdit *>(QStringLiteral("lstChoice"));
}

QStringList PickoraRig::takeNotifications()
{
    QStringList out;
    for (const QString &line : m_form->eventLog()) {
        const int colon = line.indexOf(QLatin1String(": "));
        if (colon > 0 && !line.contains(QLatin1Char('(')))
            out << line.mid(colon + 2);
    }
    m_form->clearEventLog();
    return out;
}

QStringList PickoraRig::takeEvents()
{
    QStringList out;
    for (const QString &line : m_form->eventLog()) {
        const int dot = line.indexOf(QLatin1Char('.'));
        if (dot > 0 && !line.contains(QLatin1String(": ")))
            out << line.mid(dot + 1);
    }
    m_form->clearEventLog();
    return out;
}

int errorOf(const com::DispatchResult &r)
{
    return r.status == com::hr::Exception ? r.errorNumber : (r.ok() ? 0 : -1);
}

}  // namespace lumaro::test
