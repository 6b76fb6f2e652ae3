/*
 * Fills a message template with string arguments: "%s" and "%d" both take the next argument as
 * text, "%N:s" takes argument N and makes N + 1 the next one, and "%%" gives one "%".
 */
#include "base/Exceptions.h"

#include <algorithm>
#include <vector>

namespace quillara {

std::string FormatMessage(std::string_view templ, std::initializer_list<std::string_view> args) {
  std::vector<std::string_view> list(args);
  std::string out;
  out.reserve(templ.size() + 64);
  size_t next = 0;
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] != '%') {
      // text up to the next "%" goes over in one piece
      size_t end = std::min(templ.find('%', i), templ.size());
      out.append(templ, i, end - i);
      i = end - 1;
      continue;
    }
    if (i + 1 >= templ.size()) {
      out.push_back('%');
      continue;
    }
    size_t j = i + 1;
    if (templ[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    size_t index = next;
    bool explicitIndex = false;
    size_t k = j;
    while (k < templ.size() && templ[k] >= '0' && templ[k] <= '9') ++k;
    if (k > j && k < templ.size() && templ[k] == ':') {
      index = std::stoul(std::string(templ.substr(j, k - j)));
      explicitIndex = true;
      j = k + 1;
    }
    if (j < templ.size() && (templ[j] == 's' || templ[j] == 'd') && index < list.size()) {
      out.append(list[index]);
      next = index + 1;
      i = j;
      (void)explicitIndex;
      continue;
    }
    // Anything that is not a known marker, or that names an argument past the list, writes the "%"
    // alone, and the loop then copies what follows as plain text: with one argument "a", "%s %s"
    // gives "a %s".
    out.push_back('%');
  }
  return out;
}

}  // namespace quillara
