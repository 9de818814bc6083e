// The real printer destinations and the setting that chooses one.
#pragma once

#include "platform/printer/printer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// Appends to a file (or writes to a device such as /dev/lp0). The file is
// opened on the first Write of a job and closed when the job is finished.
std::unique_ptr<PrinterDestination> FileDestination(std::filesystem::path path);

// Feeds a job to the standard input of a program (for example lp), started
// without a shell on the first Write; its standard output and error go to
// /dev/null so that it cannot disturb the screen. Finish closes its input and
// waits for it: a non-zero exit or a signal is a device fault. A Write that
// makes no progress for `writeTimeout` is a device timeout.
std::unique_ptr<PrinterDestination> CommandDestination(
    std::vector<std::string> argv, std::chrono::milliseconds writeTimeout = std::chrono::seconds(30));

// The destination setting: "file:PATH" (relative to `workingDirectory`),
// "command:PROGRAM ARG ..." (words split on blanks, double quotes group
// words), or empty for PRINTER.TXT in `workingDirectory`. For a malformed
// setting returns nullptr and sets `error` to a sentence saying why.
std::unique_ptr<PrinterDestination> DestinationFromSetting(std::string_view setting,
                                                           const std::filesystem::path& workingDirectory,
                                                           std::string& error);

// The words of a command line: separated by blanks; a double-quoted stretch
// belongs to the word it is in, blanks and all, without its quotes. Nothing
// when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view line);

}  // namespace vq
