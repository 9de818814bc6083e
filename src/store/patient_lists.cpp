#include "store/patient_lists.h"

#include <algorithm>
#include <cstring>

#include "screen/services.h"
#include "shell/program_state.h"
#include "store/record_store_call.h"

namespace vq {
namespace {

constexpr std::size_t kIdLength = 10;
constexpr std::size_t kListNameLength = 28;

std::string PaddedId(const std::string& id) {
  std::string padded = id.substr(0, kIdLength);
  padded.resize(kIdLength, ' ');
  return padded;
}

RecordStore StoreOf(ProgramState& state) { return RecordStore{state.records, state.console, state.video}; }

}  // namespace

void PurgeDrugRecords(ProgramState& state) {
  KeyedFile& drugs = state.File(KeyedFileId::kPatientDrugs);
  const std::string id = PaddedId(state.CurrentPatient.IdNumber);
  for (;;) {
    std::string key = id;
    const int status = RecordStoreCall(StoreOf(state), keyed::kGetEqual, drugs, key, 0);
    if (status != keyed::kOk || !std::equal(id.begin(), id.end(), drugs.buffer.begin())) return;
    key = id;
    if (RecordStoreCall(StoreOf(state), keyed::kDelete, drugs, key, 0) != keyed::kOk) return;
  }
}

void SaveDrugList(ProgramState& state) {
  if (state.CurrentPatient.Name == "NONE" || state.ListChanged == 0) return;
  Console& console = state.console;
  const Video& video = state.video;
  ClearMessageLine(console, video);
  const int prompt = video.PromptBackground;
  PrintSegments(console, 25, 22,
                {{31, prompt, " \xAF\xAF "}, {15, prompt, "Updating Patient's DRUG File"}, {31, prompt, " \xAE\xAE "}});
  console.SetColour(15, video.NormalBackground);

  // The list is replaced as a whole: a crash leaves the old list or the new one.
  KeyedFile& drugs = state.File(KeyedFileId::kPatientDrugs);
  std::string none;
  RecordStoreCall(StoreOf(state), keyed::kBeginTransaction, drugs, none, 0);
  PurgeDrugRecords(state);
  const std::string id = PaddedId(state.CurrentPatient.IdNumber);
  for (int i = 1; i < state.NextEntryNumber; ++i) {
    const DrugEntry& entry = state.SelectedDrugList[static_cast<std::size_t>(i)];
    std::fill(drugs.buffer.begin(), drugs.buffer.end(), static_cast<std::uint8_t>(' '));
    std::copy(id.begin(), id.end(), drugs.buffer.begin());
    std::string name = entry.DrugName.substr(0, kListNameLength);
    std::copy(name.begin(), name.end(), drugs.buffer.begin() + kIdLength);
    const auto number = static_cast<std::uint16_t>(entry.DrugNumber);
    drugs.buffer[38] = static_cast<std::uint8_t>(number & 0xFF);
    drugs.buffer[39] = static_cast<std::uint8_t>(number >> 8);
    std::string key = id;
    RecordStoreCall(StoreOf(state), keyed::kInsert, drugs, key, 0);
  }
  RecordStoreCall(StoreOf(state), keyed::kEndTransaction, drugs, none, 0);
  state.CurrentPatient.PatientDrugCount = static_cast<std::int16_t>(state.NextEntryNumber - 1);
}

}  // namespace vq
