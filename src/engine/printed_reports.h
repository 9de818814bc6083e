// The printed test reports: heading blocks, one result each of the three
// kinds, the page breaks with their exact line counting, the closing lines,
// and the print of a single result picked from the preview list.
#pragma once

#include <string>

#include "engine/test_run_state.h"

namespace vq {

struct ProgramState;

void PrintDashRule(ProgramState& state);
void PrintEqualsRule(ProgramState& state);
// A new page when more than 46 lines are counted on this one.
void CheckPage(ProgramState& state);
void PrintReportHeading(ProgramState& state);
// The drugs tested, each with its allergy mark.
void PrintTestedDrugs(ProgramState& state);
void StartDrugDrugReport(ProgramState& state);
void StartTopicReport(ProgramState& state);
// "DRUG INTERACTION #" and the result number.
void AnnouncePrintedResult(ProgramState& state);
void PrintDrugDrugResult(ProgramState& state, const std::string& first, const std::string& second, int record);
void PrintDietaryResult(ProgramState& state, const std::string& name, int record);
void PrintLabResult(ProgramState& state, const std::string& name, int record);
// Ends a report: an optional double rule, "No Interactions Found" when it
// found nothing, else "Drug Testing Complete", and a form feed.
void CloseReport(ProgramState& state, int found, bool withRule);
// After a run on the printer: closes the report of the last enabled test
// with a double rule, its closing text and a form feed, and ends the job.
void FinishPrintedRun(ProgramState& state);
// The single result of the preview's print key, on a page of its own.
void PrintSingleResult(ProgramState& state, const PreviewSlot& slot);

// (total - length) / 2 rounded to the nearest whole number, halves to the even one.
int CentredColumn(int total, int length);

}  // namespace vq
