// FidoNet stored messages (FTS-0001 *.MSG): one file per message part in the
// message directory, numbered after the highest number found there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "output/sink.h"
#include "platform/clock.h"

namespace rendo {

inline constexpr size_t kMessageHeaderSize = 190;
inline constexpr uint16_t kMessageAttributeLocal = 0x0100;

// The -m directory completed with a separator; an empty name stays empty
// and means the working directory (completing it would make it the root).
std::string message_directory(const ReportSink& sink);

// Highest message number in the directory (1 when it holds none); stored in
// sink.last_msg_number.
int16_t find_last_message_number(ReportSink& sink);

// Creates the next message file and writes its header; never replaces an
// existing file.
void message_open_part(ReportSink& sink);

// The 190-byte header of part `part_number` written at `now`.
std::array<unsigned char, kMessageHeaderSize> message_header(
    const ReportSink& sink, const LocalTime& now);

}  // namespace rendo
