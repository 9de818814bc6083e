// The combination products and the drug numbers of their further
// ingredients, which a test run appends behind the user's drugs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

struct ProductRow {
  std::string name;                   // upper case, with its trailing "*"
  std::vector<std::int16_t> further;  // 1 to 8 numbers, in appending order
};

// The 180 products.
const std::vector<ProductRow>& ProductTable();

// The row whose name equals `name` exactly, or nullptr.
const ProductRow* FindProduct(const std::string& name);

}  // namespace vq
