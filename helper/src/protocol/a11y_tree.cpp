// The wire form of a snapshot tree. nlohmann::json objects keep their members sorted by key,
// which is the order the protocol writes them in.
#include "protocol/a11y_tree.h"

namespace qf {
namespace {

// Writes the key only for a present text; a present but empty string is still written.
void put_text(nlohmann::json& object, const char* key, const std::optional<std::string>& text) {
  if (text) object[key] = *text;
}

// False flags leave no member at all, never an explicit false.
void put_flag(nlohmann::json& object, const char* key, bool flag) {
  if (flag) object[key] = true;
}

}  // namespace

// Recurses through children, so the JSON nests as deep as the tree; bounds and actions are written
// only when present or non-empty.
nlohmann::json a11y_node_json(const A11yNode& node) {
  nlohmann::json object = nlohmann::json::object();
  object["ref"] = node.ref;
  object["role"] = node.role;
  put_text(object, "subrole", node.subrole);
  put_text(object, "title", node.title);
  put_text(object, "value", node.value);
  put_text(object, "description", node.description);
  put_text(object, "placeholder", node.placeholder);
  if (node.bounds) object["bounds"] = *node.bounds;
  if (!node.actions.empty()) object["actions"] = node.actions;
  put_flag(object, "focused", node.focused);
  put_flag(object, "disabled", node.disabled);
  put_flag(object, "selected", node.selected);
  put_flag(object, "truncated", node.truncated);
  put_flag(object, "text_cut", node.text_cut);
  if (!node.children.empty()) {
    nlohmann::json children = nlohmann::json::array();
    for (const A11yNode& child : node.children) children.push_back(a11y_node_json(child));
    object["children"] = std::move(children);
  }
  return object;
}

// Unlike a node's flags, truncated is always written here, false included, as are node_count,
// root, window and window_bounds.
nlohmann::json tree_json(const TreeSnapshot& snapshot) {
  nlohmann::json tree = nlohmann::json::object();
  put_text(tree, "app_name", snapshot.app_name);
  if (!snapshot.menus.empty()) tree["menus"] = snapshot.menus;
  tree["node_count"] = snapshot.node_count;
  tree["root"] = a11y_node_json(snapshot.root);
  tree["truncated"] = snapshot.truncated;
  tree["window"] = window_key_json(snapshot.window);
  tree["window_bounds"] = snapshot.window_bounds;
  put_text(tree, "window_title", snapshot.window_title);
  return tree;
}

}  // namespace qf
