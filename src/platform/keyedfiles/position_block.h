// The layout of the position block: which open file it belongs to, its key
// path and its place on that path (key bytes and row id of the record it
// stands on or stood on). Everything Get Next needs is in the block, so the
// manager keeps no per-block state of its own.
#pragma once

#include <cstdint>
#include <span>

#include "platform/keyedfiles/record_manager.h"

namespace vq::keyed::detail {

enum class Cursor : std::uint8_t {
  kNone = 0,          // nothing read since Open: no current record, no place
  kOnRecord = 1,      // current record = rowid, place = (key, rowid)
  kAfterDeleted = 2,  // no current record, place = (key, rowid) of a deleted one
};

// Reads and writes the fields of a caller's block in place.
class BlockView {
 public:
  explicit BlockView(PositionBlock& block) : bytes_(block) {}

  // Marks the block as belonging to handle `slot` of the open file `serial`,
  // on key path 0 with no place yet.
  void Initialise(std::uint16_t slot, std::uint32_t serial);
  // True when the block carries this manager's mark at all.
  bool IsMarked() const;
  std::uint16_t Slot() const;
  std::uint32_t Serial() const;

  int KeyPath() const;
  Cursor State() const;
  std::int64_t RowId() const;
  // The remembered key bytes (empty while there is no place).
  std::span<const std::uint8_t> Key() const;

  // Stands on record `rowid` whose key on `keyPath` is `key`.
  void StandOn(int keyPath, std::int64_t rowid, std::span<const std::uint8_t> key);
  // The current record was deleted: keeps its place, drops the record.
  void MarkDeleted();

 private:
  PositionBlock& bytes_;
};

}  // namespace vq::keyed::detail
