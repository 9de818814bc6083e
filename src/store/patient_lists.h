// The current patient's drug list on disk: purged and written again as a
// whole, in one transaction, whenever the list changed.
#pragma once

namespace vq {

struct ProgramState;

// Deletes every drug record of the current patient.
void PurgeDrugRecords(ProgramState& state);

// With a current patient and a changed list: shows the update message and
// replaces the patient's drug records by the list.
void SaveDrugList(ProgramState& state);

}  // namespace vq
