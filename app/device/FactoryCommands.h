#pragma once

#include "app/core/FrameCodec.h"

#include <QString>
#include <optional>
#include <span>

namespace lumaro::device {

// The maintenance commands of the factory-operations dialog, one per button.
enum class FactoryCommand { FactoryReset, ClearHistory, Rs485Communication, Rs485Parallel, Restart };

struct FactoryCommandSpec {
    FactoryCommand command;
    const char *tail;         // the request after the device ID in a command text
    int commState;            // the reply the dialog then waits for
    const char16_t *caption;  // the button, and the operation named in the question
    // Erases or interrupts the controller, so the operator confirms it first.
    bool asksFirst;
};

std::span<const FactoryCommandSpec> FactoryCommands();
const FactoryCommandSpec &FactoryCommandOf(FactoryCommand command);

// What an accepted reply makes the dialog show.
struct FactoryReplyOutcome {
    QString message;
    // The RS485 role box's new text, for a role echo.
    std::optional<QString> roleText;
    bool operator==(const FactoryReplyOutcome &) const = default;
};

// Checks a reply (bytes without the CRC) against what the awaited command expects:
// six bytes from the address asked, carrying the function 0x78 or 0x79, or the echo of
// a register write (either role's echo for the RS485 role). nullopt for anything else.
std::optional<FactoryReplyOutcome> CheckFactoryReply(int commState, int askedAddress, const core::Bytes &reply);

// The Yes/No question asked before a command that erases or interrupts a controller.
QString FactoryQuestion(const QString &station, const FactoryCommandSpec &command);

}  // namespace lumaro::device
