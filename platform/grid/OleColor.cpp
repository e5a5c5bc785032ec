#include "platform/grid/OleColor.h"

namespace lumaro::platform {
namespace {

constexpr std::uint32_t kSystemColorFlag = 0x80000000u;

struct SystemColor {
    std::uint32_t index;
    QPalette::ColorRole role;
};

// The system colours a grid's look uses, by their Windows colour numbers.
constexpr SystemColor kSystemColors[] = {
    {5, QPalette::Base},                // window background
    {8, QPalette::Text},                // window text
    {12, QPalette::Dark},               // application workspace, as QMdiArea paints it
    {13, QPalette::Highlight},          // selected item background
    {14, QPalette::HighlightedText},    // selected item text
    {15, QPalette::Button},             // button face, the fixed cells
    {18, QPalette::ButtonText},         // button text
};

}  // namespace

std::optional<QColor> colorFromOle(std::uint32_t value, const QPalette &palette)
{
    if (value & kSystemColorFlag) {
        const std::uint32_t index = value & ~kSystemColorFlag;
        for (const SystemColor &entry : kSystemColors) {
            if (entry.index == index)
                return palette.color(QPalette::Active, entry.role);
        }
        return std::nullopt;
    }
    if (value > 0xFFFFFFu)
        return std::nullopt;
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace lumaro::platform
