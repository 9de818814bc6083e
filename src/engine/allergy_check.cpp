#include "engine/allergy_check.h"

#include "shell/program_state.h"

namespace vq {

AllergyJudgement JudgeAllergy(ProgramState& state, const DrugEntry& drug) {
  Printer& printer = state.printer;
  for (int a = 1; a <= state.CurrentPatient.PatientAllergyCount; ++a) {
    const DrugEntry& allergy = state.AllergyList[static_cast<std::size_t>(a)];
    printer.Print(" ");
    if (allergy.DrugName == drug.DrugName) {
      printer.Tab(60);
      printer.Print(" ** ALLERGIC ** ");
      printer.EndLine();
      return AllergyJudgement::kAllergic;
    }
    if (allergy.DrugNumber == drug.DrugNumber) {
      printer.Tab(60);
      printer.Print("POSSIBLE ALLERGY");
      printer.EndLine();
      return AllergyJudgement::kPossible;
    }
  }
  return AllergyJudgement::kNone;
}

}  // namespace vq
