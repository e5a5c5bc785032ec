/*
 * Sets up two rigs for driving a ChoosaList by name, plus small helpers. PickoraRig registers
 * Pickora.ocx with regsvr32 into the rig's own TempRegistry, then shows and activates a HostForm
 * on which controls are created by program identifier. ListRig builds the control directly in this
 * process and wraps it in a com::Dispatch built from the type library JSON. That Dispatch records
 * property change notifications and events into lists that the take* methods drain. Both rigs wait
 * for their window to become active before a test moves the focus.
 */
#include "PickoraTestSupport.h"

#include "tests/support/HostFormLog.h"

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
    // Destroys the form, and with it its sited controls, before the registry they were created
    // through is released.
    m_form.reset();
}

control::SitedControl *PickoraRig::add(const QString &name, const QRect &twips)
{
    QString error;
    // On failure c is null and error says why; the EXPECT marks the test failed but the null
    // pointer is still returned to the caller.
    control::SitedControl *c = m_form->addControl(QStringLiteral("Pickora.ChoosaList"), name, twips, &error);
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

QLineEdit *PickoraRig::box(const QString &name)
{
    // Looks the control up unchecked, so name must be a control already added.
    return widget(name)->findChild<QLineEdit *>(QStringLiteral("lstChoice"));
}

QStringList PickoraRig::takeNotifications()
{
    return test::takeNotifications(*m_form);
}

QStringList PickoraRig::takeEvents()
{
    QStringList out;
    for (const QString &line : m_form->eventLog()) {
        // Keeps only lines shaped like "Control.Event" that contain no ": ", with something before
        // the dot. For example, "List1.ItemSelect(k1)" yields "ItemSelect(k1)".
        const int dot = line.indexOf(QLatin1Char('.'));
        if (dot > 0 && !line.contains(QLatin1String(": ")))
            out << line.mid(dot + 1);
    }
    // Clearing the log makes the next call return only events logged after this one.
    m_form->clearEventLog();
    return out;
}

int errorOf(const com::DispatchResult &r)
{
    // Folds a result into one number: an exception gives its run-time error number (such as 3265),
    // success gives 0, and any other failure gives -1.
    return r.status == com::hr::Exception ? r.errorNumber : (r.ok() ? 0 : -1);
}

}  // namespace lumaro::test

#include "controls/input/pickora/ChoosaList.h"

#include <QApplication>
#include <QFile>

namespace lumaro::test {

com::ClassInfo choosaListClass()
{
    QFile file(QStringLiteral(LUMARO_PICKORA_SOURCE_DIR "/Pickora.typelib.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<com::TypeLibrary> lib = com::TypeLibrary::parse(file.readAll());
    EXPECT_TRUE(lib);
    // If the file is missing or the class is absent, an empty ClassInfo is returned; the EXPECTs
    // above record the failure without stopping the test.
    const com::ClassInfo *info = lib ? lib->findClass(QStringView(u"ChoosaList")) : nullptr;
    return info ? *info : com::ClassInfo{};
}

QVariant objectArg(QObject *o)
{
    // A null pointer still yields a valid QVariant holding a null QObject*, so a call can be given
    // "no object".
    return QVariant::fromValue<QObject *>(o);
}

ListRig::ListRig() : m_window(std::make_unique<QWidget>())
{
    m_window->resize(400, 200);
    m_list = new input::ChoosaList(m_window.get());
    m_list->move(20, 20);
    m_other = new QLineEdit(m_window.get());
    m_other->setGeometry(20, 100, 120, 22);
    // The Dispatch wraps the list widget owned by m_window, which is why the destructor resets
    // m_dispatch before m_window.
    m_dispatch = std::make_unique<com::Dispatch>(m_list, choosaListClass());
    // Both handlers capture this, so they must not outlive the rig; the destructor drops the
    // Dispatch first.
    m_dispatch->setPropertyChangeHandler([this](const QString &name) { m_notifications << name; });
    m_dispatch->setEventHandler([this](const com::MemberInfo &event, QVariantList &args) {
        QStringList shown;
        for (const QVariant &a : args)
            shown << a.toString();
        m_events << (args.isEmpty() ? event.name : event.name + "(" + shown.join(", ") + ")");
    });
    m_window->show();
    m_window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Starting with the focus on the other control lets focusList cause a real focus change.
    m_other->setFocus(Qt::OtherFocusReason);
}

ListRig::~ListRig()
{
    m_dispatch.reset();
    m_window.reset();
}

QStringList ListRig::takeNotifications()
{
    return std::exchange(m_notifications, {});
}

QStringList ListRig::takeEvents()
{
    return std::exchange(m_events, {});
}

void ListRig::focusList()
{
    m_list->textBox()->setFocus(Qt::OtherFocusReason);
    // Delivers the pending focus events before returning, so a test sees their effects at once.
    QApplication::processEvents();
}

void ListRig::focusOther()
{
    m_other->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

}  // namespace lumaro::test
