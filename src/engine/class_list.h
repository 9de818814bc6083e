// The drug classes of VQCLASS.TXT: names with their drug numbers, read once
// at start-up; a single drug is tested against every one of them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/drug_entry.h"

namespace vq {

inline constexpr int kClassListSlots = 300;  // slots 2..300 hold entries
inline constexpr int kClassListEnd = 900;    // the number that closes the list

struct ClassList {
  std::vector<DrugEntry> entries = std::vector<DrugEntry>(kClassListSlots + 1);
  int ClassListLast = 1;  // slot of the last entry filled; 1 when empty
};

struct ClassListResult {
  ClassList list;
  std::string error;  // empty on success, else "line N: ..."
};

// Reads the list from its text: items separated by commas or line ends,
// taken in pairs (name, number); leading blanks ignored, a name holding a
// comma in double quotes. The entry numbered 900 closes the list; entries
// after the 299th are not read. Blank lines are skipped. A name without a
// number, or a number that is not an integer from 1 to 999, is an error.
ClassListResult ParseClassList(std::string_view text);

// Loads VQCLASS.TXT; raises a ProgramFault when it cannot be read or is malformed.
ClassList LoadClassList(const std::filesystem::path& path);

}  // namespace vq
