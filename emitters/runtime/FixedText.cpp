/*
 * Splits a fixed text at line feeds and writes each line with `l`.
 */
#include "emitters/runtime/FixedText.hpp"

namespace kelvarn {

void emitFixedText(Emission& e, std::string_view text) {
  // One final feed is dropped, so no extra empty line follows.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      e.l(text.substr(start));
      return;
    }
    e.l(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace kelvarn
