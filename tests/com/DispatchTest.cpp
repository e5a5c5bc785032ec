/*
 * Drives a Dispatch wrapped around a Gauge widget, using the class info from the test type
 * library, without any registration. The fixture creates a parentless Gauge and hands it to
 * Dispatch, which then owns it. The tests cover lookup by name and by dispatch id, property get
 * and put with conversion, parameterised properties, optional and by-reference arguments, error
 * numbers, events, change notification and ownership.
 */
#include "platform/com/Dispatch.h"

#include "Gauge.h"

#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

using namespace lumaro::com;

namespace {

ClassInfo gaugeInfo()
{
    // If the file is missing or cannot be parsed, the test fails but a default ClassInfo is still
    // returned, so the fixture can be built.
    QFile f(QStringLiteral(LUMARO_TEST_SOURCE_DIR "/libs/ComTestGauge.typelib.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const std::optional<TypeLibrary> lib = TypeLibrary::parse(f.readAll());
    EXPECT_TRUE(lib);
    return lib ? lib->classes.first() : ClassInfo();
}

class DispatchTest : public ::testing::Test {
protected:
    // Declared before dispatch, so it exists when dispatch is initialised with it; having no
    // parent, it is deleted by dispatch.
    Gauge *gauge = new Gauge;
    Dispatch dispatch{gauge, gaugeInfo()};
};

}  // namespace

TEST_F(DispatchTest, PropertiesByNameAndDispId)
{
    EXPECT_TRUE(dispatch.put(u"Caption", "Volts").ok());
    EXPECT_EQ(gauge->caption(), "Volts");
    EXPECT_EQ(dispatch.get(u"caption").value, QVariant("Volts"));

    // Lookup ignores case.
    const DispId id = *dispatch.idOfName(u"VALUE");
    EXPECT_EQ(quint32(id), 0x68030002u);
    QVariantList args{QVariant("12")};  // converted to the property's type
    EXPECT_TRUE(dispatch.invoke(id, InvokeKind::PropertyPut, args).ok());
    QVariantList none;
    EXPECT_EQ(dispatch.invoke(id, InvokeKind::PropertyGet, none).value.toInt(), 12);
}

TEST_F(DispatchTest, ReadOnlyAndUnknownMembers)
{
    EXPECT_TRUE(dispatch.get(u"hwnd").ok());
    // hwnd can be read but not written; put reports MemberNotFound.
    EXPECT_EQ(dispatch.put(u"hwnd", 5).status, hr::MemberNotFound);
    EXPECT_EQ(dispatch.get(u"NoSuchThing").status, hr::UnknownName);
    QVariantList none;
    // An unknown id gives MemberNotFound, whereas an unknown name gives UnknownName.
    EXPECT_EQ(dispatch.invoke(0x12345, InvokeKind::Method, none).status, hr::MemberNotFound);
    EXPECT_EQ(dispatch.put(u"Add", 1).status, hr::MemberNotFound);
}

TEST_F(DispatchTest, MethodsWriteByReferenceArgumentsBack)
{
    gauge->setValue(5);
    QVariantList args{10};
    // With Value 5 and argument 10, Add writes 15 back and returns 30.
    const DispatchResult r = dispatch.call(u"Add", args);
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_EQ(r.value.toInt(), 30);
    EXPECT_EQ(args.at(0).toInt(), 15);
}

TEST_F(DispatchTest, OptionalArgumentsMayBeLeftOut)
{
    // The second argument is optional; when it is left out, the greeting ends with "!".
    EXPECT_EQ(dispatch.call(u"Greet", {"Ann"}).value, QVariant("Hello Ann!"));
    EXPECT_EQ(dispatch.call(u"Greet", {"Ann", "?"}).value, QVariant("Hello Ann?"));
    EXPECT_EQ(dispatch.call(u"Greet", {}).status, hr::BadParamCount);
    EXPECT_EQ(dispatch.call(u"Greet", {"a", "b", "c"}).status, hr::BadParamCount);
}

TEST_F(DispatchTest, PropertyWithParameters)
{
    EXPECT_TRUE(dispatch.put(u"Cell", "x", {2, 3}).ok());
    EXPECT_EQ(dispatch.get(u"Cell", {2, 3}).value, QVariant("x"));
    // An unset cell reads as the empty string.
    EXPECT_EQ(dispatch.get(u"Cell", {1, 1}).value, QVariant(""));
}

TEST_F(DispatchTest, TypeMismatch)
{
    EXPECT_EQ(dispatch.put(u"Value", "not a number").status, hr::TypeMismatch);
    EXPECT_EQ(dispatch.call(u"PressKey", {"abc"}).status, hr::TypeMismatch);
}

TEST_F(DispatchTest, MemberErrorsReachTheHostWithNumberAndText)
{
    DispatchResult r = dispatch.call(u"Fail");
    EXPECT_EQ(r.status, hr::Exception);
    EXPECT_EQ(r.errorNumber, 5);
    EXPECT_EQ(r.description, "Invalid procedure call or argument");
    // Value refuses a negative number with error 380.
    r = dispatch.put(u"Value", -1);
    EXPECT_EQ(r.errorNumber, 380);
}

TEST_F(DispatchTest, EventsWithByReferenceArguments)
{
    QStringList seen;
    dispatch.setEventHandler([&](const MemberInfo &event, QVariantList &args) {
        seen << event.name;
        if (event.name == "KeyPress") {
            EXPECT_EQ(args.at(0).toInt(), 'a');
            args[0] = int('B');  // the host changes the key, as a KeyPress handler may
        }
    });
    // KeyPress reaches the handler before PressKey returns, and PressKey returns the key the
    // handler left: 'B'.
    EXPECT_EQ(dispatch.call(u"PressKey", {int('a')}).value.toInt(), int('B'));
    EXPECT_TRUE(dispatch.put(u"Value", 3).ok());
    EXPECT_EQ(seen, QStringList({"KeyPress", "Changed"}));
}

TEST_F(DispatchTest, PropertyChangeNotification)
{
    QStringList changed;
    dispatch.setPropertyChangeHandler([&](const QString &name) { changed << name; });
    dispatch.put(u"Caption", "a");
    dispatch.put(u"Value", 2);
    dispatch.put(u"Value", -2);  // refused: no notification
    EXPECT_EQ(changed, QStringList({"Caption", "Value"}));
}

TEST(Dispatch, OwnsAParentlessObjectOnly)
{
    QPointer<Gauge> loose = new Gauge;
    { Dispatch d(loose, gaugeInfo()); }
    EXPECT_TRUE(loose.isNull());

    QWidget form;
    QPointer<Gauge> placed = new Gauge(&form);
    { Dispatch d(placed, gaugeInfo()); }
    EXPECT_FALSE(placed.isNull());
}

TEST(Dispatch, ObjectDeletedElsewhereFailsCleanly)
{
    auto *form = new QWidget;
    Dispatch d(new Gauge(form), gaugeInfo());
    delete form;
    // Once the object is gone, calls report Disconnected.
    EXPECT_EQ(d.get(u"Caption").status, hr::Disconnected);
}
