#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <optional>

namespace lumaro::platform {

// A colour as the windows' controls store it: 0x00BBGGRR (red in the low byte), or
// 0x800000nn for the system colour number nn. System colours resolve against the
// given palette. nullopt for a system colour without a palette counterpart and for
// values that are neither form.
std::optional<QColor> colorFromOle(std::uint32_t value, const QPalette &palette);

}  // namespace lumaro::platform
