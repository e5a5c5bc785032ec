#pragma once

#include <QString>
#include <climits>
#include <cstdint>

// What the standard text box accepts for its properties; a value outside is refused
// with "Invalid property value" (380).
namespace lumaro::input {

struct PropertyRange {
    const char *name;
    std::int64_t min;
    std::int64_t max;
    std::int64_t extra = INT64_MIN;  // one more value allowed outside the range (INT64_MIN: none)
};

// The range of a property, nullptr when the property takes any value of its type.
const PropertyRange *propertyRange(const QString &name);
// Raises 380 naming the property when the value is out of its range.
void checkPropertyValue(const QString &name, std::int64_t value);

// The Qt cursor shape of a MousePointer value (99, the custom icon, gives -1).
int cursorShapeOf(int mousePointer);

}  // namespace lumaro::input
