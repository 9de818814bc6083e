// The test run that F9 starts: the list prepared for the engine (products
// expanded and sorted, or one drug against every class), the run itself,
// the user's list given back, and the after-test menu.
#pragma once

#include <vector>

#include "shell/activity.h"
#include "store/drug_entry.h"

namespace vq {

struct ProgramState;

Activity RunTest(ProgramState& state);

Activity AfterTestMenu(ProgramState& state);

// Sorts entries 1 .. nextEntryNumber - 1 by drug number; equal numbers keep their order.
void SortByDrugNumber(std::vector<DrugEntry>& list, int nextEntryNumber);

}  // namespace vq
