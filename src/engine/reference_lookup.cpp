#include "engine/reference_lookup.h"

#include "engine/reference_format.h"

namespace vq {
namespace {

std::string Field(const std::vector<std::uint8_t>& buffer, std::size_t offset, std::size_t length) {
  return std::string(buffer.begin() + static_cast<long>(offset), buffer.begin() + static_cast<long>(offset + length));
}

// Get Equal under the key; the status, and the record number read from the
// three characters at `recordOffset`. A blank or zero number is not found.
int LookUp(keyed::RecordManager& manager, KeyedFile& index, const std::string& keyText, std::size_t recordOffset,
           int& record) {
  std::string key = keyText;
  index.length = static_cast<std::uint16_t>(index.buffer.size());
  const int status = manager.Call(keyed::kGetEqual, index.block, index.buffer, index.length, key, 0);
  if (status != keyed::kOk) return status;
  const std::optional<int> number = ParseNumberField(Field(index.buffer, recordOffset, 3));
  if (!number) return keyed::kKeyNotFound;
  record = *number;
  return keyed::kOk;
}

}  // namespace

PairLookup FindPair(keyed::RecordManager& manager, KeyedFile& pairIndex, int a, int b) {
  PairLookup result;
  result.status = LookUp(manager, pairIndex, PairKey(a, b), 8, result.record);
  if (result.status == keyed::kOk) result.marker = Field(pairIndex.buffer, 11, 2);
  return result;
}

TopicLookup FindTopic(keyed::RecordManager& manager, KeyedFile& topicIndex, int number, char letter) {
  TopicLookup result;
  result.status = LookUp(manager, topicIndex, TopicKey(number, letter), 4, result.record);
  return result;
}

std::optional<InteractionRecord> ReadInteraction(const FixedRecordFile& file, int record) {
  std::string bytes;
  if (!file.Read(record, bytes)) return std::nullopt;
  InteractionRecord out;
  for (std::size_t k = 0; k < out.lines.size(); ++k) out.lines[k] = bytes.substr(k * kLineLength, kLineLength);
  return out;
}

std::optional<DietaryRecord> ReadDietary(const FixedRecordFile& file, int record) {
  std::string bytes;
  if (!file.Read(record, bytes)) return std::nullopt;
  DietaryRecord out;
  for (std::size_t k = 0; k < out.blocks.size(); ++k) {
    out.blocks[k] = bytes.substr(k * kDietaryBlockLength, kDietaryBlockLength);
  }
  return out;
}

std::optional<LabValueRecord> ReadLabValues(const FixedRecordFile& file, int record) {
  std::string bytes;
  if (!file.Read(record, bytes)) return std::nullopt;
  LabValueRecord out;
  out.type = bytes.substr(0, kLabTypeLength);
  for (std::size_t k = 0; k < out.blood.size(); ++k) {
    out.blood[k] = bytes.substr(kLabBloodOffset + k * kLabEntryLength, kLabEntryLength);
  }
  for (std::size_t k = 0; k < out.urine.size(); ++k) {
    out.urine[k] = bytes.substr(kLabUrineOffset + k * kLabEntryLength, kLabEntryLength);
  }
  out.comment1 = bytes.substr(kLabComment1Offset, kLabComment1Length);
  out.comment2 = bytes.substr(kLabComment2Offset, kLabComment2Length);
  return out;
}

bool IsEmptyDietaryBlock(const std::string& block) {
  return block.size() == kDietaryBlockLength && block.compare(80, 2, "  ") == 0 && block.compare(238, 2, "  ") == 0;
}

}  // namespace vq
