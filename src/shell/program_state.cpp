#include "shell/program_state.h"

namespace vq {

ProgramState::ProgramState(Console& c, keyed::RecordManager& r, Printer& p, std::filesystem::path dir)
    : console(c), records(r), printer(p), directory(std::move(dir)) {
  for (const KeyedFileSpec& definition : KeyedFileSpecs()) keyedFiles.emplace_back(definition);
}

void ResetCurrentPatient(ProgramState& state) {
  CurrentPatientState& patient = state.CurrentPatient;
  patient.Name = "NONE";
  patient.IdNumber = "NONE";
  patient.Age.clear();
  patient.Sex.clear();
  patient.PatientDrugCount = 0;
  patient.PatientAllergyCount = 0;
  state.LastDrugSelected = "NONE";
  state.NextEntryNumber = 1;
  for (int slot = 1; slot <= 15; ++slot) state.SelectedDrugList[static_cast<std::size_t>(slot)] = DrugEntry{};
  for (int slot = 1; slot <= 10; ++slot) state.AllergyList[static_cast<std::size_t>(slot)] = DrugEntry{};
}

}  // namespace vq
