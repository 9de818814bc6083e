// Lookups in the reference data: drug pairs and topics through their keyed
// indexes, and the interaction, dietary and lab-value records by number.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/reference_files.h"
#include "platform/keyedfiles/record_manager.h"
#include "store/keyed_files.h"

namespace vq {

struct PairLookup {
  int status = keyed::kKeyNotFound;  // record manager status; 0 only with a usable record
  int record = 0;                    // INTERACT.TXT record number
  std::string marker;                // "-L", "-M" or "-H"
};

struct TopicLookup {
  int status = keyed::kKeyNotFound;
  int record = 0;
};

// Get Equal on DATANUM.NDX under the pair key (smaller number first). An
// index entry whose record number is blank or 0 counts as not found (4).
PairLookup FindPair(keyed::RecordManager& manager, KeyedFile& pairIndex, int a, int b);

// Get Equal on DIETLAB.NDX under the topic key ("B", "D" or "L").
TopicLookup FindTopic(keyed::RecordManager& manager, KeyedFile& topicIndex, int number, char letter);

struct InteractionRecord {
  std::array<std::string, 15> lines;  // 80 characters each; line 1 is the heading
};

struct DietaryRecord {
  std::array<std::string, 6> blocks;  // 240 characters each: three lines of 80
};

struct LabValueRecord {
  std::string type;                  // 34 characters
  std::array<std::string, 20> blood;  // 20 characters each
  std::array<std::string, 12> urine;
  std::string comment1;  // 65 characters
  std::string comment2;  // 61 characters
};

// The record, or nullopt when the number lies outside the file.
std::optional<InteractionRecord> ReadInteraction(const FixedRecordFile& file, int record);
std::optional<DietaryRecord> ReadDietary(const FixedRecordFile& file, int record);
std::optional<LabValueRecord> ReadLabValues(const FixedRecordFile& file, int record);

// A dietary block from 2 to 6 counts as empty when the start of its second
// line and the end of its third line are blanks.
bool IsEmptyDietaryBlock(const std::string& block);

}  // namespace vq
