// The string type's two generated files as one compilation writes them: the
// fixed parts of the string emitters plus the parts that the per-type
// emitters add for the built-in string type (context declaration, includes,
// chunk-size define, closing of the guard), each at its own key.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvarn::stringtest {

// (key as shown by showFilePartKey, rendered text) of every kept part, in
// output order.
std::vector<std::pair<std::string, std::string>> stringFileParts();

// File name -> whole file text.
std::map<std::string, std::string> stringFiles();

}  // namespace kelvarn::stringtest
