// The decoder's JSON layer against the JSONTestSuite parsing documents. A document is not a
// request, so it is also placed where the protocol takes a free JSON value: as an ignored
// member of a memberless element action (any document), and as the `path` of an a11y_menu
// request (the documents that are arrays of one string), where the decoded string must equal
// the document's own.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/request_decoder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

struct Document {
  std::string name;
  std::string text;
};

std::vector<Document> documents(char prefix) {
  std::vector<Document> out;
  for (const auto& entry : fs::directory_iterator(fs::path(QF_TESTDATA_DIR) / "JSONTestSuite" /
                                                  "test_parsing")) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 2 || name[0] != prefix || name[1] != '_') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

std::string as_ignored_member(const std::string& document) {
  return R"({"op":"a11y_act","id":1,"tree_token":"t","node_ref":0,"action":{"kind":"press","x":)" +
         document + "}}";
}

std::string as_menu_path(const std::string& document) {
  return R"({"op":"a11y_menu","id":1,"tree_token":"t","path":)" + document + "}";
}

// The one string of a valid document that is an array of one string.
std::optional<std::string> single_string(const std::string& document) {
  nlohmann::json value = nlohmann::json::parse(document, nullptr, /*allow_exceptions=*/false);
  if (!value.is_array() || value.size() != 1 || !value[0].is_string()) return std::nullopt;
  return value[0].get<std::string>();
}

TEST(JsonTestSuite, FindsTheDocuments) {
  EXPECT_GT(documents('y').size(), 90u);
  EXPECT_GT(documents('n').size(), 180u);
  EXPECT_GT(documents('i').size(), 30u);
}

TEST(JsonTestSuite, AcceptsEveryValidDocumentAsAFreeValue) {
  int string_arrays = 0;
  for (const Document& doc : documents('y')) {
    SCOPED_TRACE(doc.name);
    EXPECT_FALSE(decode_request(doc.text).has_value());  // not a request object
    EXPECT_TRUE(decode_request(as_ignored_member(doc.text)).has_value());
    if (std::optional<std::string> expected = single_string(doc.text)) {
      ++string_arrays;
      std::optional<Request> decoded = decode_request(as_menu_path(doc.text));
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(std::get<A11yMenu>(*decoded).path, std::vector<std::string>{*expected});
    }
  }
  EXPECT_GT(string_arrays, 20);
}

TEST(JsonTestSuite, RefusesEveryInvalidDocument) {
  for (const Document& doc : documents('n')) {
    SCOPED_TRACE(doc.name);
    EXPECT_FALSE(decode_request(doc.text).has_value());
    EXPECT_FALSE(decode_request(as_ignored_member(doc.text)).has_value());
    EXPECT_FALSE(decode_request(as_menu_path(doc.text)).has_value());
  }
}

TEST(JsonTestSuite, ImplementationDefinedDocumentsDoNotCrash) {
  for (const Document& doc : documents('i')) {
    SCOPED_TRACE(doc.name);
    (void)decode_request(doc.text);
    (void)decode_request(as_ignored_member(doc.text));
    (void)decode_request(as_menu_path(doc.text));
  }
}

}  // namespace
}  // namespace qf
