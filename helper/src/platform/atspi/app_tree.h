// One application's accessible objects as its cache gives them: a single
// org.a11y.atspi.Cache.GetItems call answers path, parent, index in parent, child count,
// interfaces, name, role, description and states of every object the application has built.
// What the cache leaves open is read per object only when needed: the order of children whose
// index the cache does not give (one GetChildren per such container), and objects the cache
// does not hold at all (children of containers that manage their descendants, such as large
// tables: managed_children.cpp), read with the four calls that stand in for their cache entry.
//
// GTK 4 gives an object without a name of its own its widget's type name ("GtkMenuButton",
// "AdwGizmo"); such a name says nothing to the user and would read as a label, so in a GTK 4
// application it is no name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atspi/bus.h"
#include "platform/atspi/object_calls.h"

namespace qf::atspi {

// The interfaces an object implements, as bits.
enum Interface : uint32_t {
  kAction = 1u << 0,
  kComponent = 1u << 1,
  kText = 1u << 2,
  kEditableText = 1u << 3,
  kValue = 1u << 4,
  kSelection = 1u << 5,
  kTable = 1u << 6,
  kHypertext = 1u << 7,
};

struct CachedItem {
  std::string path;
  std::string parent;  // the parent's path; empty when it lives in another application
  int32_t index = -1;  // -1: the cache does not say
  int32_t child_count = 0;
  uint32_t interfaces = 0;
  std::string name;
  std::string description;
  uint32_t role = 0;
  uint64_t states = 0;
  bool unreadable = false;  // not in the cache, and its own reads failed
  bool has(Interface interface) const { return (interfaces & interface) != 0; }
  bool state(uint32_t bit) const { return bit < 64 && ((states >> bit) & 1u) != 0; }
};

class AppTree {
 public:
  AppTree(AccessibilityBus& bus, std::string app) : bus_(bus), app_(std::move(app)) {}

  // One GetItems. False when the application did not answer it (not yet listening, hung, or a
  // toolkit without a cache).
  bool load();
  const std::string& app() const { return app_; }
  ObjectRef ref(const std::string& path) const { return ObjectRef{app_, path}; }
  const CachedItem* find(const std::string& path) const;
  // The children's paths in order: from the cache when it gives every index, otherwise from
  // one GetChildren call, remembered. Children missing from the cache are read one by one.
  const std::vector<std::string>& children(const std::string& path);
  // The top-level objects (frames, dialogs, windows) under the application's root.
  const std::vector<std::string>& top_levels() { return children(kRootPath); }
  std::size_t size() const { return items_.size(); }
  // Whether the children of `path` were read only in part: a container that manages its
  // descendants (a table of thousands of rows) is read child by child, at most this many, and
  // only while the request's time lasts.
  bool children_cut(const std::string& path) const { return cut_.count(path) != 0; }
  void limit_managed_children(std::size_t limit) { managed_children_limit_ = limit; }
  // An object's own reads (object_calls.h), each asked once per tree: one at a time as they
  // are needed, or many at once (read_all) where the walk knows ahead what it will need. The
  // walk and the reading of a large container's rows in view ask for the same extents.
  std::optional<Extents> extents(const std::string& path) {
    return extents_of(answer(Read::extents, path));
  }
  std::vector<std::string> actions(const std::string& path) {
    return actions_of(answer(Read::actions, path));
  }
  std::optional<std::string> text(const std::string& path) {
    return text_of(answer(Read::text, path));
  }
  std::optional<ValueRange> value(const std::string& path) {
    return value_of(answer(Read::value, path));
  }
  // Sends every read not yet answered in one batch.
  void read_all(const std::vector<std::pair<Read, std::string>>& reads);

  AccessibilityBus& bus() { return bus_; }
  // Whether the application is built with GTK 4, which names unnamed objects by their type
  // and marks nothing below its windows as showing.
  bool gtk4();

 private:
  void read_managed_children(const std::string& path, std::vector<std::string>& result);
  // The children in view from `index` on, appended to `result`: the index of the first child
  // past them (`count` when none), or nothing when the limit or the request's time cut the run.
  std::optional<int32_t> read_run(const std::string& path, int32_t index, int32_t count,
                                  const Extents& view, std::vector<std::string>& result);
  // A GetChildAtIndex reply's child, when it is one of this application's.
  std::optional<std::string> child_of(const Variant& reply) const;
  enum class Place { before, inside, after, unknown };
  Place place_of(const std::string& child, const Extents& view);
  // The index of the child under a point of `path`, -1 when none.
  int32_t index_at_point(const std::string& path, int32_t x, int32_t y);
  // Children of `parent` the cache does not hold (index and path): role, properties, states
  // and interfaces, one call each.
  void read_uncached(const std::string& parent,
                     const std::vector<std::pair<int32_t, std::string>>& children);
  const Variant& answer(Read read, const std::string& path);
  // The name as the application gave it, or none where it is a GTK 4 type name.
  std::string given_name(const char* name);

  AccessibilityBus& bus_;
  std::string app_;
  std::map<std::string, CachedItem> items_;
  std::map<std::string, std::vector<std::pair<int32_t, std::string>>> cached_children_;
  std::map<std::string, std::vector<std::string>> children_;
  std::set<std::string> cut_;
  std::map<std::pair<Read, std::string>, Variant> answers_;
  std::size_t managed_children_limit_ = 256;
};

// Whether a name has the form of a GTK or Adwaita type name: the prefix, then a capitalised
// identifier with no space ("GtkImage", "AdwGizmo").
bool looks_like_type_name(std::string_view name);

uint32_t interface_bits(GVariantIter* names);
uint64_t state_bits(GVariantIter* words);

}  // namespace qf::atspi
