// The rule of the TLV type numbers that the decoders match records by: each
// below 2^31 (0xFFFFFFFF marks a missing value, and numerals wrap to 32
// bits), and each once in its type.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/TypeModel.hpp"

namespace kelvarn {

// The numbers of one type's alternatives, taken one by one.
class TLVNumbers {
 public:
  // Notes the number of alternative `t` of `type`: "" when the decoder can
  // match it, else why it cannot (the message without the position).
  std::string add(const std::string& type, const TagSpec& t);

 private:
  std::map<std::int64_t, const TagSpec*> numbers_;
};

}  // namespace kelvarn
