#include "platform/keyedfiles/position_block.h"

#include <algorithm>
#include <cstring>

namespace vq::keyed::detail {
namespace {

// Field offsets; all numbers little-endian.
constexpr std::size_t kMarkAt = 0;  // 4 bytes
constexpr std::size_t kSlotAt = 4;  // 2 bytes
constexpr std::size_t kSerialAt = 8;  // 4 bytes
constexpr std::size_t kKeyPathAt = 12;  // 2 bytes
constexpr std::size_t kStateAt = 14;  // 1 byte
constexpr std::size_t kKeyLengthAt = 15;  // 1 byte
constexpr std::size_t kRowIdAt = 16;  // 8 bytes
constexpr std::size_t kKeyAt = 32;  // up to kMaxKeyLength bytes
constexpr std::uint8_t kMark[4] = {'V', 'Q', 'K', 'B'};

static_assert(kKeyAt + kMaxKeyLength <= std::tuple_size_v<PositionBlock>);

template <typename T>
T Load(const PositionBlock& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = (value << 8) | bytes[at + i];
  return static_cast<T>(value);
}

template <typename T>
void Store(PositionBlock& bytes, std::size_t at, T value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

}  // namespace

void BlockView::Initialise(std::uint16_t slot, std::uint32_t serial) {
  bytes_.fill(0);
  std::copy(std::begin(kMark), std::end(kMark), bytes_.begin() + kMarkAt);
  Store(bytes_, kSlotAt, slot);
  Store(bytes_, kSerialAt, serial);
}

bool BlockView::IsMarked() const {
  return std::equal(std::begin(kMark), std::end(kMark), bytes_.begin() + kMarkAt);
}

std::uint16_t BlockView::Slot() const { return Load<std::uint16_t>(bytes_, kSlotAt); }

std::uint32_t BlockView::Serial() const { return Load<std::uint32_t>(bytes_, kSerialAt); }

int BlockView::KeyPath() const { return Load<std::uint16_t>(bytes_, kKeyPathAt); }

Cursor BlockView::State() const { return static_cast<Cursor>(bytes_[kStateAt]); }

std::int64_t BlockView::RowId() const { return Load<std::int64_t>(bytes_, kRowIdAt); }

std::span<const std::uint8_t> BlockView::Key() const {
  return {bytes_.data() + kKeyAt, std::min<std::size_t>(bytes_[kKeyLengthAt], kMaxKeyLength)};
}

void BlockView::StandOn(int keyPath, std::int64_t rowid, std::span<const std::uint8_t> key) {
  Store(bytes_, kKeyPathAt, static_cast<std::uint16_t>(keyPath));
  bytes_[kStateAt] = static_cast<std::uint8_t>(Cursor::kOnRecord);
  bytes_[kKeyLengthAt] = static_cast<std::uint8_t>(key.size());
  Store(bytes_, kRowIdAt, rowid);
  std::memcpy(bytes_.data() + kKeyAt, key.data(), key.size());
}

void BlockView::MarkDeleted() { bytes_[kStateAt] = static_cast<std::uint8_t>(Cursor::kAfterDeleted); }

}  // namespace vq::keyed::detail
