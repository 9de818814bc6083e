#include "selection/test_run.h"

#include "engine/interaction_tests.h"
#include "engine/printed_reports.h"
#include "engine/result_screens.h"
#include "screen/keyboard.h"
#include "screen/screen_image.h"
#include "screen/services.h"
#include "selection/drug_program.h"
#include "selection/products.h"
#include "shell/program_state.h"
#include "store/patient_lists.h"

namespace vq {
namespace {

void CopyEntries(const std::vector<DrugEntry>& from, std::vector<DrugEntry>& to, int count) {
  for (int k = 1; k <= count; ++k) to[static_cast<std::size_t>(k)] = from[static_cast<std::size_t>(k)];
}

void PrepareSeveralDrugs(ProgramState& state) {
  state.SingleDrugMode = false;
  CopyEntries(state.SelectedDrugList, state.SavedSelection, state.NextEntryNumber - 1);
  state.SavedNextEntryNumber = state.NextEntryNumber;
  ExpandProducts(state.SelectedDrugList, state.NextEntryNumber);
  SortByDrugNumber(state.SelectedDrugList, state.NextEntryNumber);
}

// One drug (with its ingredients) against every class of the class list.
void PrepareSingleDrug(ProgramState& state) {
  state.SingleDrugMode = true;
  state.SavedNextEntryNumber = state.NextEntryNumber;
  ExpandProducts(state.SelectedDrugList, state.NextEntryNumber);
  state.ExpandedCount = state.NextEntryNumber - 1;
  CopyEntries(state.SelectedDrugList, state.SavedSelection,
              std::min(state.ExpandedCount, static_cast<int>(state.SavedSelection.size()) - 1));
  const ClassList& classes = state.classList;
  for (int slot = 2; slot <= classes.ClassListLast; ++slot) {
    state.SelectedDrugList[static_cast<std::size_t>(state.ExpandedCount + slot - 1)] =
        classes.entries[static_cast<std::size_t>(slot)];
  }
  state.NextEntryNumber = state.ExpandedCount + classes.ClassListLast;
}

}  // namespace

void SortByDrugNumber(std::vector<DrugEntry>& list, int nextEntryNumber) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int k = 2; k < nextEntryNumber; ++k) {
      auto& before = list[static_cast<std::size_t>(k - 1)];
      auto& entry = list[static_cast<std::size_t>(k)];
      if (entry.DrugNumber < before.DrugNumber) {
        std::swap(entry, before);
        exchanged = true;
      }
    }
  }
}

Activity RunTest(ProgramState& state) {
  Console& console = state.console;
  if (state.NextEntryNumber == 1) console.Beep();
  if (RefuseWithoutTests(state)) return Activity::kDrugPromptKeepingMessage;
  if (state.NextEntryNumber == 1) return Activity::kDrugPromptKeepingMessage;
  SaveDrugList(state);
  if (state.NextEntryNumber == 2) {
    PrepareSingleDrug(state);
  } else {
    PrepareSeveralDrugs(state);
  }

  state.run = TestRunState{};
  state.DeletedSinceRun = false;
  PrepareFirstResultScreen(state);
  RunInteractionTests(state);
  TestRunState& run = state.run;
  // A run ended with F1 during the drug-drug test reports what it found so far.
  if (run.EndedByUser && !run.DietarySectionActive && !run.LabSectionActive) run.DrugDrugFound = run.ResultCount;
  if (state.testOptions.OutputDevice == 2 && state.testOptions.Preview != 1) FinishPrintedRun(state);

  CopyEntries(state.SavedSelection, state.SelectedDrugList, state.SavedNextEntryNumber - 1);
  for (int k = state.SavedNextEntryNumber; k < static_cast<int>(state.SelectedDrugList.size()); ++k) {
    state.SelectedDrugList[static_cast<std::size_t>(k)] = DrugEntry{};
  }
  state.NextEntryNumber = state.SavedNextEntryNumber;
  state.SingleDrugMode = false;
  return Activity::kAfterTestMenu;
}

Activity AfterTestMenu(ProgramState& state) {
  Console& console = state.console;
  const Video& video = state.video;
  ShowScreen(console, ScreenId::kScreenTestAgain, 0, 0, video.MonochromeMapping);
  ClearMessageLine(console, video);
  state.MenuOrigin = 2;
  state.ListChanged = 0;
  console.Locate(5, 28);
  console.SetColour(0, 7);
  console.Print(" Drug Testing Complete ");
  console.SetColour(15, video.NormalBackground);
  TestRunState& run = state.run;
  if (!state.DeletedSinceRun && state.testOptions.DrugDrugTest == 1) {
    console.Locate(7, 23);
    if (run.DrugDrugFound > 0) {
      console.PrintNumber(run.DrugDrugFound);
    } else {
      console.Print("NO ");
    }
    console.Print(kInteractionsFoundText);
  }
  run.ResultCount = 0;
  run.DietarySectionActive = false;
  run.LabSectionActive = false;
  run.DietaryReportStarted = 0;
  run.LabReportStarted = 0;
  console.Locate(9, 39);
  console.Print(state.CurrentPatient.Name);
  for (;;) {
    switch (WaitKey(console, video).code) {
      case '1':
        ShowScreen(console, ScreenId::kScreenDrugTest, 0, 0, video.MonochromeMapping);
        ShowOptionsPanel(state);
        return Activity::kDrugList;
      case '3':
        return Activity::kMainMenu;
      case '4':
        return Activity::kExitProgram;
      case '2':
        // The patient file menu is not part of this program yet.
        console.Beep();
        break;
      default:
        break;
    }
  }
}

}  // namespace vq
