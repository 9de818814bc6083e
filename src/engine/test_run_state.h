// What one test run keeps while the engine works: the counts of each
// section, the section flags, the state of the printed report under way and
// the preview list. The caller clears it around each run.
#pragma once

#include <array>
#include <string>

namespace vq {

// One entry of the preview list.
struct PreviewSlot {
  std::string first;   // the drug (empty: a free slot)
  std::string second;  // the second drug of a drug-drug result
  int record = 0;
  std::string marker;  // drug-drug results only
};

struct PreviewList {
  static constexpr int kSlots = 17;
  std::array<PreviewSlot, kSlots + 1> slots{};  // slot 0 unused
  int pageCount = 0;                             // slots taken on the page shown
  bool newPage = true;                           // the next entry opens a new page
};

struct TestRunState {
  int ResultCount = 0;
  int DrugDrugFound = 0;
  int DietaryFound = 0;
  int LabValueFound = 0;
  bool DietarySectionActive = false;
  bool LabSectionActive = false;
  bool LabSectionEntered = false;
  int DietaryReportStarted = 0;  // 88 once the heading is printed
  int LabReportStarted = 0;
  bool DrugDrugReportStarted = false;
  bool EndedByUser = false;      // F1 at a continue prompt

  // The printed report under way.
  std::string ReportTitle;
  int PrinterLineCount = 0;
  int PageNumber = 1;
  int PageBreakStyle = 0;

  PreviewList preview;
};

}  // namespace vq
