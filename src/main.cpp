// The program: runs in the current directory, which holds its data files.
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/clock/clock.h"
#include "platform/console/terminal_console.h"
#include "platform/keyedfiles/record_manager.h"
#include "shell/dispatcher.h"
#include "shell/program_state.h"

int main() {
  try {
    const std::filesystem::path directory = std::filesystem::current_path();
    vq::SystemClock clock;
    vq::TerminalConsole console(clock);
    vq::keyed::RecordManager records(directory);
    vq::ProgramState state(console, records, directory);
    vq::RunProgram(state);
  } catch (const std::exception& e) {
    std::cerr << "vanterquill: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
