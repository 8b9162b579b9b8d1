// The check of one type's TLV numbers: each alternative's number fits the
// decoders (below 2^31) and is used once in the type.
#include "emitters/tlv/TLVNumbers.hpp"

#include "core/TypeQueries.hpp"

namespace kelvarn {

namespace {

// A TLV number as the 32-bit word it is written as.
std::int64_t asWord(std::int64_t n) { return n < 0 ? n + (std::int64_t{1} << 32) : n; }

}  // namespace

std::string TLVNumbers::add(const std::string& type, const TagSpec& t) {
  const std::int64_t n = getTagTLVType(t);
  if (n < 0 || n > 0x7FFFFFFF)
    return "TLV type number cannot be decoded: " + std::to_string(asWord(n)) + " of " + getTagName(t) + " in " + type +
           "; give the alternative a tlvtype below 2147483648 (4294967295 marks a missing value)";
  const auto [it, added] = numbers_.emplace(n, &t);
  if (!added)
    return "TLV type number is used twice: " + std::to_string(n) + " of " + getTagName(*it->second) + " and " +
           getTagName(t) + " in " + type + "; give one of them another tlvtype";
  return "";
}

}  // namespace kelvarn
