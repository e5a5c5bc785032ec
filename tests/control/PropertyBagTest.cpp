/*
 * Tests PropertyBag, the JSON-backed store through which a control reads and writes its saved
 * properties. Reading returns the stored value or, when the key is absent, the default exactly as
 * passed, and records every key read. Writing leaves out a value only when it matches the default
 * in both type and value. Fonts are stored by their members and come back as font objects, and the
 * free functions reach a bag by method name on any object.
 */
#include "platform/control/ControlSurface.h"
#include "platform/control/FontObject.h"
#include "platform/control/PropertyBag.h"

#include "platform/com/Dispatch.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace lumaro::control;

TEST(PropertyBag, MissingKeyYieldsTheDefaultAsHandedOver)
{
    PropertyBag bag(QJsonObject{{"Text", "abc"}, {"Locked", true}, {"MaxLength", 12}, {"FontSize", 10.5}});
    EXPECT_EQ(bag.ReadProperty("Text", QString()), QVariant(QString("abc")));
    EXPECT_EQ(bag.ReadProperty("Locked", false), QVariant(true));
    EXPECT_EQ(bag.ReadProperty("MaxLength", QVariant::fromValue(short(0))).toInt(), 12);
    // The default's short type does not narrow a stored value: 10.5 still reads as 10.5.
    EXPECT_DOUBLE_EQ(bag.ReadProperty("FontSize", QVariant::fromValue(short(0))).toDouble(), 10.5);
    const QVariant missing = bag.ReadProperty("AutoTab", QVariant::fromValue(short(1)));
    // The missing key keeps the default's short type, not a JSON number type.
    EXPECT_EQ(missing.metaType(), QMetaType::fromType<short>());
    EXPECT_EQ(missing.toInt(), 1);
    EXPECT_EQ(bag.keysRead(), QStringList({"Text", "Locked", "MaxLength", "FontSize", "AutoTab"}));
}

TEST(PropertyBag, LeavesOutOnlyWhatEqualsTheDefaultInTypeAndValue)
{
    struct Row {
        const char *key;
        QVariant value;
        QVariant def;
        bool stored;
    };
    const Row rows[] = {
        {"same text", QString(), QString(), false},
        {"other text", QString("x"), QString(), true},
        {"same bool", true, true, false},
        {"true against integer 1", true, QVariant::fromValue(short(1)), true},
        {"false against integer 0", false, QVariant::fromValue(short(0)), true},
        {"long 0 against short 0", 0, QVariant::fromValue(short(0)), true},
        {"short 0 against short 0", QVariant::fromValue(short(0)), QVariant::fromValue(short(0)), false},
        {"float against short", 9.0f, QVariant::fromValue(short(0)), true},
        {"colour", int(0x80000005), int(0x80000005), false},
    };
    PropertyBag bag;
    for (const Row &r : rows)
        bag.WriteProperty(r.key, r.value, r.def);
    for (const Row &r : rows)
        EXPECT_EQ(bag.values().contains(r.key), r.stored) << r.key;
    // The stored value keeps its own type: true is written as a JSON bool, not as 1.
    EXPECT_EQ(bag.values().value("true against integer 1"), QJsonValue(true));
}

TEST(PropertyBag, FontsTravelByTheirMembers)
{
    QFont f;
    f.setFamily("WenQuanYi Zen Hei");
    f.setPointSizeF(12);
    f.setBold(true);
    FontObject font(f);
    FontObject ambient(QFont("DejaVu Sans", 9));
    PropertyBag bag;
    bag.WriteProperty("Font", QVariant::fromValue<QObject *>(&font), QVariant::fromValue<QObject *>(&ambient));
    // The same object as its own default, and null against null, both count as equal to the
    // default.
    bag.WriteProperty("Same", QVariant::fromValue<QObject *>(&ambient), QVariant::fromValue<QObject *>(&ambient));
    bag.WriteProperty("MouseIcon", QVariant::fromValue<QObject *>(nullptr), QVariant::fromValue<QObject *>(nullptr));
    EXPECT_FALSE(bag.values().contains("Same"));
    EXPECT_FALSE(bag.values().contains("MouseIcon"));

    // Through JSON text and back, as a saved form goes.
    PropertyBag loaded(QJsonDocument::fromJson(QJsonDocument(bag.values()).toJson()).object());
    QObject *read = loaded.ReadProperty("Font", QVariant()).value<QObject *>();
    ASSERT_TRUE(read);
    const std::optional<QFont> back = FontObject::fontOf(read);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->family(), "WenQuanYi Zen Hei");
    EXPECT_DOUBLE_EQ(back->pointSizeF(), 12);
    EXPECT_TRUE(back->bold());
    // Members that were never set keep their defaults: italic stays false.
    EXPECT_FALSE(back->italic());
}

TEST(PropertyBag, ReachedByNameFromAControl)
{
    PropertyBag bag;
    writeProperty(&bag, "WorryText", QString("abc"), QString());
    EXPECT_EQ(readProperty(&bag, "WorryText", QString()).toString(), "abc");
    // A missing key read through the free function also yields the default.
    EXPECT_EQ(readProperty(&bag, "OnError", QVariant::fromValue(short(1))).toInt(), 1);
    QObject notABag;
    try {
        // An object with no ReadProperty method raises dispatch error 438 instead of returning the
        // default.
        readProperty(&notABag, "Text", QString());
        FAIL() << "an object without ReadProperty passed";
    } catch (const lumaro::com::DispatchError &e) {
        EXPECT_EQ(e.number(), 438);
    }
}
