// The metadata search's query parser over arbitrary text: a text is parsed or
// refused with a reason, and a parsed tree evaluates over a photo's attributes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Search/SKQueryEval.h"
#include "Search/SKQueryParser.h"

namespace {
int Depth(const SKQueryNode& node) {
  int deepest = 0;
  for (const auto& child : node.children) {
    if (!child) __builtin_trap();
    const int d = Depth(*child);
    if (d > deepest) deepest = d;
  }
  if (node.kind != SKQueryNode::Kind::kCompare && node.children.size() < 2) __builtin_trap();
  return deepest + 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::unique_ptr<SKQueryNode> tree = SKParseQuery(text, &error);
  if (!tree == error.empty()) __builtin_trap();
  if (!tree) return 0;
  if (Depth(*tree) > 2 * kSKQueryMaxDepth + 3) __builtin_trap();
  static const SKItemAttributes item = [] {
    SKItemAttributes a;
    a["kMDItemDescription"] = {SKAttributeValue::Text("Jim Moore at the Café, sunset")};
    a["kMDItemKeywords"] = {SKAttributeValue::Text("red"), SKAttributeValue::Text("blue sky")};
    a["kMDItemISOSpeed"] = {SKAttributeValue::Number(400)};
    a["kMDItemContentTypeTree"] = {SKAttributeValue::Text("public.image")};
    return a;
  }();
  SKQueryMatches(*tree, item, 1700000000);
  SKQueryDescribe(*tree);
  return 0;
}
