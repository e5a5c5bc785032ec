#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace lumaro::test {

// Replies as the page gets them (without the CRC) and as the line carries them.

// A live block of `address`: registers 0x0100..0x0122, zero but for the given ones.
core::Bytes LiveBlock(std::initializer_list<std::pair<int, int>> registers, std::uint8_t address = 1);

// An identification block: the model text padded to 16 bytes with blanks, the two
// version numbers and the four serial bytes.
core::Bytes ProductInfoBlock(const QString &model, std::array<std::uint8_t, 3> firstVersion,
                             std::array<std::uint8_t, 3> deviceVersion, std::array<std::uint8_t, 4> serial,
                             std::uint8_t address = 1);

// A one-register reply of the load working mode.
core::Bytes LoadModeReply(int mode, std::uint8_t address = 1);

// The frame on the line: the reply with its CRC.
core::Bytes OnTheLine(const core::Bytes &reply);

// The frame the program sends for a device ID and a request tail.
core::Bytes Request(const char *deviceId, const char *tail);

// Frames one after the other on the line, as the controller end reads them.
core::Bytes InTurn(std::initializer_list<core::Bytes> frames);

}  // namespace lumaro::test
