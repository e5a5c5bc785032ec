/*
 * Exercises createObject, createInstance and canUnloadLibrary against test libraries that regsvr32
 * registers into a temporary registry. A control created by ProgId is driven through properties,
 * methods with by-reference arguments, events and errors. Live objects keep their library loaded,
 * and unknown, unregistered and deleted libraries fail with distinct status codes.
 */
#include "platform/com/ComHost.h"

#include "ComTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumaro::com;
using namespace lumaro::test;

TEST(ComHost, CreatesARegisteredControlByProgId)
{
    TempRegistry temp;
    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestGauge.ocx")}).exitCode, 0);

    std::unique_ptr<Dispatch> gauge;
    // The ProgId is matched regardless of case.
    ASSERT_EQ(createObject(u"comtestgauge.gauge", &gauge), hr::Ok);
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->classInfo().name, "Gauge");
    EXPECT_TRUE(gauge->object()->isWidgetType());

    QStringList events;
    // Records each event and zeroes the key that KeyPress carries; PressKey then returns 0, the
    // key as the handler left it.
    gauge->setEventHandler([&](const MemberInfo &event, QVariantList &args) {
        events << event.name;
        if (event.name == "KeyPress")
            args[0] = 0;  // the host swallows the key
    });
    EXPECT_TRUE(gauge->put(u"Value", 4).ok());
    QVariantList args{1};
    // With Value 4 and argument 1, Add writes 5 back into args and returns 10.
    EXPECT_EQ(gauge->call(u"Add", args).value.toInt(), 10);
    EXPECT_EQ(args.first().toInt(), 5);
    EXPECT_EQ(gauge->call(u"PressKey", {65}).value.toInt(), 0);
    // Putting Value raises Changed first; PressKey raises KeyPress after it.
    EXPECT_EQ(events, QStringList({"Changed", "KeyPress"}));

    // An error raised inside the library reaches the host with its number.
    const DispatchResult failure = gauge->call(u"Fail");
    EXPECT_EQ(failure.status, hr::Exception);
    EXPECT_EQ(failure.errorNumber, 5);
}

TEST(ComHost, LiveObjectsKeepTheLibraryLoaded)
{
    TempRegistry temp;
    const QString library = comLibFile("ComTestCounter.dll");
    ASSERT_EQ(regsvr32({"/s", library}).exitCode, 0);
    std::unique_ptr<Dispatch> first;
    std::unique_ptr<Dispatch> second;
    ASSERT_EQ(createObject(u"ComTestCounter.Counter", &first), hr::Ok);
    ASSERT_EQ(createObject(u"ComTestCounter.Counter", &second), hr::Ok);
    EXPECT_EQ(first->call(u"Increment").value.toInt(), 1);
    EXPECT_EQ(first->call(u"Increment").value.toInt(), 2);
    EXPECT_EQ(second->get(u"Count").value.toInt(), 0);  // objects keep their own state
    // Stays False until both objects are released.
    EXPECT_EQ(canUnloadLibrary(library), hr::False);
    first.reset();
    EXPECT_EQ(canUnloadLibrary(library), hr::False);
    second.reset();
    EXPECT_EQ(canUnloadLibrary(library), hr::Ok);
    EXPECT_EQ(canUnloadLibrary("/nowhere/x.dll"), hr::DllNotFound);
}

TEST(ComHost, FailsCleanlyForWhatIsNotRegistered)
{
    TempRegistry temp;
    std::unique_ptr<Dispatch> object;
    EXPECT_EQ(createObject(u"Nobody.Here", &object), hr::InvalidProgId);
    EXPECT_FALSE(object);
    // A random class id matches no registration and gives ClassNotRegistered, which is distinct
    // from an unknown ProgId.
    EXPECT_EQ(createInstance(QUuid::createUuid(), &object), hr::ClassNotRegistered);

    ASSERT_EQ(regsvr32({"/s", comLibFile("ComTestCounter.dll")}).exitCode, 0);
    ASSERT_EQ(regsvr32({"/s", "/u", comLibFile("ComTestCounter.dll")}).exitCode, 0);
    EXPECT_EQ(createObject(u"ComTestCounter.Counter", &object), hr::InvalidProgId);
    EXPECT_FALSE(object);
}

TEST(ComHost, RegisteredLibraryThatWentAwayFailsCleanly)
{
    TempRegistry temp;
    QTemporaryDir dir;
    const QString copy = dir.filePath("ComTestCounter.dll");
    ASSERT_TRUE(QFile::copy(comLibFile("ComTestCounter.dll"), copy));
    ASSERT_EQ(regsvr32({"/s", copy}).exitCode, 0);
    ASSERT_TRUE(QFile::remove(copy));
    std::unique_ptr<Dispatch> object;
    // The registry still names the deleted copy, so creation fails with DllNotFound and leaves no
    // object.
    EXPECT_EQ(createObject(u"ComTestCounter.Counter", &object), hr::DllNotFound);
    EXPECT_FALSE(object);
}
