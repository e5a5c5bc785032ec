#pragma once

#include <QString>
#include <climits>
#include <cstdint>
#include <optional>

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

// MaxLength on what the user types, pastes or drops: an edit that made the text longer
// than the limit keeps of its inserted characters only what fits, and the caret stands
// after them. Nothing (no cut) when the text fits, got shorter, or the limit is 0.
struct LimitedEdit {
    QString text;
    int caret = 0;
};
std::optional<LimitedEdit> limitEdit(const QString &before, const QString &after, int maxLength);

// The Qt cursor shape of a MousePointer value (99, the custom icon, gives -1).
int cursorShapeOf(int mousePointer);

}  // namespace lumaro::input
