#pragma once

#include "app/core/FrameCodec.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace lumaro::test {

// A parameter read reply (69 bytes, without the CRC) of a sealed 200 Ah battery with a
// charge current of 20 A, distinct values in every byte the dialog does not show, and
// the given registers changed.
core::Bytes ParameterReply(std::initializer_list<std::pair<int, int>> registers = {}, std::uint8_t address = 1);

// A product-information reply (37 bytes) with the rated system voltage, charge current
// and load current.
core::Bytes RatedInfoReply(int volts, int chargeAmps, int loadAmps, std::uint8_t address = 1);

}  // namespace lumaro::test
