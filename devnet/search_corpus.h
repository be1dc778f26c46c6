// The search relay's built-in corpus: a handful of pages, ranked by how
// many words of the query they contain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::devnet {

struct SearchResult {
  std::string title;
  std::string url;
  std::string snippet;
};

// Up to `limit` pages that share at least one word (of three or more
// letters, case ignored) with the query, best match first; ties keep the
// corpus order. An empty or word-less query finds nothing.
std::vector<SearchResult> searchCorpus(std::string_view query, size_t limit = 5);

}  // namespace tavro::devnet
