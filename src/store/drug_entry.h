// One entry of a drug list (the drugs to test, a patient's drugs or
// allergies, the class list): a name and the drug's interaction number.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

struct DrugEntry {
  std::string DrugName;         // up to 29 characters; a product keeps its "*"
  std::int16_t DrugNumber = 0;  // 1..999
  bool operator==(const DrugEntry&) const = default;
};

}  // namespace vq
