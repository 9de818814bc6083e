// The one program state: created at start-up, passed by reference to every
// activity, living until the program ends. Members carry the names the
// activities use for them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/test_options.h"
#include "engine/class_list.h"
#include "engine/reference_files.h"
#include "engine/test_run_state.h"
#include "platform/console/console.h"
#include "platform/keyedfiles/record_manager.h"
#include "platform/printer/printer.h"
#include "screen/video.h"
#include "store/drug_entry.h"
#include "store/keyed_files.h"

namespace vq {

inline constexpr const char* kProductTitle = "The `VANTERQUILL+PLUS'";
inline constexpr const char* kTestCompleteText = "Drug Testing Complete";
inline constexpr const char* kNoInteractionsText = "No Interactions Found";
inline constexpr const char* kInteractionsFoundText = "DRUG-DRUG INTERACTION(S) FOUND";

struct CurrentPatientState {
  std::string Name = "NONE";
  std::string IdNumber = "NONE";
  std::string FirstName;
  std::string LastName;
  std::string Sex;
  std::string Age;
  std::array<std::uint8_t, 4> RecordPosition{};
  std::int16_t PatientDrugCount = 0;
  std::int16_t PatientAllergyCount = 0;
};

struct ProgramState {
  ProgramState(Console& console, keyed::RecordManager& records, Printer& printer, std::filesystem::path directory);

  // Where the program's files are (the working directory).
  std::filesystem::path Path(const char* fileName) const { return directory / fileName; }
  KeyedFile& File(KeyedFileId id) { return keyedFiles[static_cast<std::size_t>(id)]; }

  Console& console;
  keyed::RecordManager& records;
  Printer& printer;
  std::filesystem::path directory;

  Video video;
  std::string VersionText;
  std::string TodayText;
  TestOptions testOptions;

  CurrentPatientState CurrentPatient;
  // Slot 0 of each list is never used. The drug list also holds, during a
  // run, a product's eight further ingredients and the whole class list
  // behind a single drug: 1 + 8 + 299 entries.
  static constexpr int kSelectedDrugSlots = 1 + 8 + (kClassListSlots - 1);
  std::vector<DrugEntry> SelectedDrugList = std::vector<DrugEntry>(kSelectedDrugSlots + 1);
  std::vector<DrugEntry> SavedSelection = std::vector<DrugEntry>(21);
  std::vector<DrugEntry> AllergyList = std::vector<DrugEntry>(12);
  ClassList classList;

  int NextEntryNumber = 1;
  std::string SelectionMode;
  int ListChanged = 0;
  int MenuOrigin = 0;
  std::string LastDrugSelected = "NONE";
  int ActivityState = 0;
  std::int16_t PatientCount = 0;

  // The test run: set by the caller before RunInteractionTests.
  bool SingleDrugMode = false;
  int ExpandedCount = 0;         // single-drug runs: the drug and its ingredients
  int SavedNextEntryNumber = 1;  // one past the last entry of SavedSelection
  bool DeletedSinceRun = false;  // a drug was deleted since the last run
  TestRunState run;

  std::vector<KeyedFile> keyedFiles;
  ReferenceFiles referenceFiles;
};

// Forgets the current patient and empties the drug and allergy lists.
void ResetCurrentPatient(ProgramState& state);

}  // namespace vq
