// The children of a container that manages its descendants (a table of thousands of rows):
// read by what is in view rather than from the cache, which leaves them out.
#include "platform/atspi/app_tree.h"

#include <algorithm>
#include <cstring>

#include "platform/atspi/call_budget.h"

namespace qf::atspi {
namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

}  // namespace

std::optional<std::string> AppTree::child_of(const Variant& reply) const {
  if (!reply) return std::nullopt;
  const gchar* child_app = nullptr;
  const gchar* child_path = nullptr;
  g_variant_get(reply.get(), "((&s&o))", &child_app, &child_path);
  if (app_ != child_app || std::strcmp(child_path, kNullPath) == 0) return std::nullopt;
  return std::string(child_path);
}

int32_t AppTree::index_at_point(const std::string& path, int32_t x, int32_t y) {
  Variant hit = bus_.call(ref(path), "org.a11y.atspi.Component", "GetAccessibleAtPoint",
                          g_variant_new("(iiu)", x, y, 0u), "((so))");
  if (!hit) return -1;
  const gchar* hit_app = nullptr;
  const gchar* hit_path = nullptr;
  g_variant_get(hit.get(), "((&s&o))", &hit_app, &hit_path);
  if (app_ != hit_app || std::strcmp(hit_path, kNullPath) == 0) return -1;
  Variant index = bus_.call(ref(hit_path), kAccessible, "GetIndexInParent", nullptr, "(i)");
  if (!index) return -1;
  int32_t value = -1;
  g_variant_get(index.get(), "(i)", &value);
  return value;
}

AppTree::Place AppTree::place_of(const std::string& child, const Extents& view) {
  const std::optional<Extents> extents = this->extents(child);
  if (!extents) return Place::unknown;
  if (extents->x <= -1000000 || extents->y <= -1000000) return Place::unknown;  // out of view
  if (extents->y + extents->height <= view.y) return Place::before;
  if (extents->y >= view.y + view.height) return Place::after;
  return Place::inside;
}

void AppTree::read_managed_children(const std::string& path, std::vector<std::string>& result) {
  const ObjectRef object = ref(path);
  Variant count_value = bus_.property(object, kAccessible, "ChildCount");
  if (!count_value || !g_variant_is_of_type(count_value.get(), G_VARIANT_TYPE_INT32)) return;
  const int32_t count = g_variant_get_int32(count_value.get());
  const std::optional<Extents> view = extents(path);
  if (count <= 0 || !view) return;
  // Such a container holds thousands of children of which a screenful is shown, in order:
  // those at the start that are shown (headers), then the run of rows in view.
  const std::optional<int32_t> after_leading = read_run(path, 0, count, *view, result);
  if (!after_leading || *after_leading >= count) return;
  // The first child in view below the leading ones is the one under the view's first point
  // past them (toolkits give the children scrolled out of view no place at all).
  int32_t top = view->y;
  for (const std::string& kept : result) {
    if (const std::optional<Extents> extents = this->extents(kept)) {
      top = std::max(top, extents->y + extents->height);
    }
  }
  const int32_t low = index_at_point(path, view->x + 2, top + 2);
  if (low <= *after_leading) return;
  read_run(path, low, count, *view, result);
}

std::optional<int32_t> AppTree::read_run(const std::string& path, int32_t index, int32_t count,
                                         const Extents& view, std::vector<std::string>& result) {
  // A group at a time: its children and their extents each asked at once, then those of them
  // in view that the cache does not hold. A run of rows in view is long, so most of a group
  // is kept; what is asked past its end is at most a group's worth.
  constexpr int32_t kGroup = 8;
  while (index < count) {
    if (!may_walk_on(bus_, app_) || result.size() >= managed_children_limit_) {
      cut_.insert(path);
      return std::nullopt;
    }
    const auto room = static_cast<int32_t>(
        std::min<std::size_t>(managed_children_limit_ - result.size(), kGroup));
    const int32_t group = std::min(room, count - index);
    std::vector<AccessibilityBus::Call> calls;
    for (int32_t i = 0; i < group; ++i) {
      calls.push_back({path, kAccessible, "GetChildAtIndex", g_variant_new("(i)", index + i),
                       "((so))"});
    }
    const std::vector<Variant> replies = bus_.call_all(app_, calls);
    std::vector<std::optional<std::string>> children;
    std::vector<std::pair<Read, std::string>> placing;
    for (const Variant& reply : replies) {
      children.push_back(child_of(reply));
      if (children.back()) placing.emplace_back(Read::extents, *children.back());
    }
    read_all(placing);
    int32_t end = index + group;  // the first child not in view, or the group's end
    std::vector<std::pair<int32_t, std::string>> shown;
    for (int32_t i = index; i < index + group; ++i) {
      const std::optional<std::string>& child = children[static_cast<std::size_t>(i - index)];
      if (!child) continue;
      if (place_of(*child, view) != Place::inside) {
        end = i;
        break;
      }
      shown.emplace_back(i, *child);
    }
    std::vector<std::pair<int32_t, std::string>> unknown;
    for (const auto& entry : shown) {
      if (find(entry.second) == nullptr) unknown.push_back(entry);
      result.push_back(entry.second);
    }
    read_uncached(path, unknown);
    if (end < index + group) return end;
    index = end;
  }
  return index;
}

}  // namespace qf::atspi
