// The interaction engine's single entry point: every pair of the prepared
// drug list against the pair index, then the dietary notes and the effects
// on laboratory values of each drug, each result presented the moment it is
// found (screen, preview list or printed report).
#pragma once

namespace vq {

struct ProgramState;

// Tests entries 1 .. NextEntryNumber - 1 of SelectedDrugList, already
// expanded into ingredients and sorted by the caller; in SingleDrugMode the
// entries after ExpandedCount are the drug classes. Writes the counts and
// flags of state.run; ends early when the user presses F1 at a continue
// prompt (state.run.EndedByUser). In SingleDrugMode NextEntryNumber is set
// back to ExpandedCount + 1 after the drug-drug section.
void RunInteractionTests(ProgramState& state);

}  // namespace vq
