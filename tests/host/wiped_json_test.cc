// The bridge's copies of a request: every string, at any depth, is wiped
// where it lies, over its whole buffer.
#include "host/core/wiped_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tavro::host {
namespace {

using nlohmann::json;

TEST(WipeJson, WipesEveryStringAtAnyDepthOverItsWholeBuffer) {
  json request = json::parse(R"({"cmd":"engine.create","args":{"password":"correct horse battery staple",
      "words":["abandon abandon abandon abandon abandon abandon abandon","zoo"],"nested":{"deep":[{"key":"0123456789abcdef0123"}]},
      "count":3,"flag":true}})");
  // A secret that was shortened in place keeps its tail past size().
  std::string& shortened = request["args"]["words"][0].get_ref<std::string&>();
  shortened.resize(7);

  std::vector<std::pair<const char*, size_t>> buffers;
  auto remember = [&](const json& text) {
    const auto& string = text.get_ref<const std::string&>();
    buffers.emplace_back(string.data(), string.capacity());
  };
  remember(request["args"]["password"]);
  remember(request["args"]["words"][0]);
  remember(request["args"]["nested"]["deep"][0]["key"]);

  wipeJson(request);
  for (const auto& [bytes, size] : buffers) {
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [](char c) { return c == 0; }));
  }
  EXPECT_EQ(request["args"]["password"], "");
  EXPECT_EQ(request["args"]["words"], json::array({"", ""}));
  EXPECT_EQ(request["args"]["count"], 3) << "only texts are wiped";
  EXPECT_TRUE(request["args"].contains("password")) << "member names stay";
}

}  // namespace
}  // namespace tavro::host
