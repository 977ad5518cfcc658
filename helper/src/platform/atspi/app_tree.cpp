#include "platform/atspi/app_tree.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/atspi/object_calls.h"

namespace qf::atspi {
namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

struct InterfaceName {
  const char* name;
  Interface bit;
};
constexpr InterfaceName kInterfaceNames[] = {
    {"org.a11y.atspi.Action", kAction},       {"org.a11y.atspi.Component", kComponent},
    {"org.a11y.atspi.Text", kText},           {"org.a11y.atspi.EditableText", kEditableText},
    {"org.a11y.atspi.Value", kValue},         {"org.a11y.atspi.Selection", kSelection},
    {"org.a11y.atspi.Table", kTable},         {"org.a11y.atspi.Hypertext", kHypertext},
};

}  // namespace

uint32_t interface_bits(GVariantIter* names) {
  uint32_t bits = 0;
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    for (const InterfaceName& known : kInterfaceNames) {
      if (std::strcmp(known.name, name) == 0) bits |= known.bit;
    }
  }
  return bits;
}

uint64_t state_bits(GVariantIter* words) {
  uint64_t bits = 0;
  guint32 word = 0;
  for (int i = 0; i < 2 && g_variant_iter_next(words, "u", &word); ++i) {
    bits |= static_cast<uint64_t>(word) << (32 * i);
  }
  return bits;
}

bool looks_like_type_name(std::string_view name) {
  std::string_view rest;
  if (name.substr(0, 3) == "Gtk" || name.substr(0, 3) == "Adw") rest = name.substr(3);
  if (rest.empty() || !std::isupper(static_cast<unsigned char>(rest.front()))) return false;
  return std::all_of(rest.begin(), rest.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool AppTree::gtk4() {
  const AccessibilityBus::Toolkit toolkit = bus_.toolkit_of(app_);
  return g_ascii_strcasecmp(toolkit.name.c_str(), "GTK") == 0 && toolkit.major >= 4;
}

std::string AppTree::given_name(const char* name) {
  // The toolkit is asked only when a name looks like a type's.
  if (looks_like_type_name(name) && gtk4()) return std::string();
  return name;
}

bool AppTree::load() {
  Variant reply = bus_.call(ObjectRef{app_, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache",
                            "GetItems", nullptr, "(a((so)(so)(so)iiassusau))");
  if (!reply) return false;
  GVariantIter* list = nullptr;
  g_variant_get(reply.get(), "(a((so)(so)(so)iiassusau))", &list);
  const gchar *object_app, *object_path, *owner_app, *owner_path, *parent_app, *parent_path;
  gint32 index = 0, child_count = 0;
  GVariantIter* interfaces = nullptr;
  GVariantIter* states = nullptr;
  const gchar *name, *description;
  guint32 role = 0;
  while (g_variant_iter_next(list, "((&s&o)(&s&o)(&s&o)iias&su&sau)", &object_app, &object_path,
                             &owner_app, &owner_path, &parent_app, &parent_path, &index,
                             &child_count, &interfaces, &name, &role, &description, &states)) {
    CachedItem item;
    item.path = object_path;
    // A parent in another application (the registry, for the root) is no parent here.
    if (std::strcmp(parent_app, object_app) == 0 && std::strcmp(parent_path, object_path) != 0) {
      item.parent = parent_path;
    }
    item.index = index;
    item.child_count = child_count;
    item.interfaces = interface_bits(interfaces);
    item.name = given_name(name);
    item.description = description;
    item.role = role;
    item.states = state_bits(states);
    g_variant_iter_free(interfaces);
    g_variant_iter_free(states);
    if (!item.parent.empty()) cached_children_[item.parent].emplace_back(index, item.path);
    items_[item.path] = std::move(item);
  }
  g_variant_iter_free(list);
  return true;
}

const CachedItem* AppTree::find(const std::string& path) const {
  const auto found = items_.find(path);
  return found == items_.end() ? nullptr : &found->second;
}

const std::vector<std::string>& AppTree::children(const std::string& path) {
  if (const auto known = children_.find(path); known != children_.end()) return known->second;
  std::vector<std::string>& result = children_[path];
  const CachedItem* item = find(path);
  // GTK 4 gives its application object a child count of 0 while its windows name it as their
  // parent: children the cache lists are not overruled by a count of none.
  const bool listed = cached_children_.count(path) != 0;
  if (item == nullptr || item->unreadable || (item->child_count == 0 && !listed)) return result;
  // A container that manages its descendants (a table of thousands of cells) is read by
  // what is in view; a count the cache leaves open otherwise is answered by GetChildren.
  if (item->child_count < 0 && item->state(ATSPI_STATE_MANAGES_DESCENDANTS)) {
    read_managed_children(path, result);
    return result;
  }
  // The cache's own indexes, when they account for every child.
  if (auto cached = cached_children_.find(path); cached != cached_children_.end()) {
    auto entries = cached->second;
    std::sort(entries.begin(), entries.end());
    bool complete = item->child_count > 0 &&
                    static_cast<int32_t>(entries.size()) == item->child_count;
    for (std::size_t i = 0; complete && i < entries.size(); ++i) {
      complete = entries[i].first == static_cast<int32_t>(i);
    }
    if (complete) {
      for (auto& entry : entries) result.push_back(entry.second);
      return result;
    }
  }
  Variant reply = bus_.call(ref(path), kAccessible, "GetChildren", nullptr, "(a(so))");
  if (!reply) return result;
  GVariantIter* list = nullptr;
  g_variant_get(reply.get(), "(a(so))", &list);
  const gchar* child_app = nullptr;
  const gchar* child_path = nullptr;
  int32_t index = 0;
  std::vector<std::string> order;
  while (g_variant_iter_next(list, "(&s&o)", &child_app, &child_path)) {
    // A child in another application (a plug) is left out: its tree is not this one's.
    if (app_ == child_app) order.emplace_back(child_path);
    ++index;
  }
  g_variant_iter_free(list);
  std::vector<std::pair<int32_t, std::string>> unknown;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (find(order[i]) == nullptr) unknown.emplace_back(static_cast<int32_t>(i), order[i]);
    result.push_back(order[i]);
  }
  read_uncached(path, unknown);
  return result;
}

const Variant& AppTree::answer(Read read, const std::string& path) {
  auto key = std::make_pair(read, path);
  if (const auto known = answers_.find(key); known != answers_.end()) return known->second;
  return answers_.emplace(std::move(key), read_alone(bus_, ref(path), read)).first->second;
}

void AppTree::read_all(const std::vector<std::pair<Read, std::string>>& reads) {
  std::vector<std::pair<Read, std::string>> asked;
  std::vector<AccessibilityBus::Call> calls;
  for (const auto& read : reads) {
    // An empty answer holds the place, so that a read asked twice is sent once.
    if (!answers_.emplace(read, nullptr).second) continue;
    asked.push_back(read);
    calls.push_back(read_call(read.first, read.second));
  }
  std::vector<Variant> replies = bus_.call_all(app_, calls);
  for (std::size_t i = 0; i < asked.size(); ++i) answers_[asked[i]] = std::move(replies[i]);
}

void AppTree::read_uncached(const std::string& parent,
                            const std::vector<std::pair<int32_t, std::string>>& children) {
  // Four calls each, all sent at once: the application answers them together.
  std::vector<AccessibilityBus::Call> calls;
  for (const auto& [index, path] : children) {
    calls.push_back({path, kAccessible, "GetRole", nullptr, "(u)"});
    calls.push_back({path, "org.freedesktop.DBus.Properties", "GetAll",
                     g_variant_new("(s)", kAccessible), "(a{sv})"});
    calls.push_back({path, kAccessible, "GetState", nullptr, "(au)"});
    calls.push_back({path, kAccessible, "GetInterfaces", nullptr, "(as)"});
  }
  const std::vector<Variant> replies = bus_.call_all(app_, calls);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Variant& role = replies[4 * i];
    const Variant& properties = replies[4 * i + 1];
    const Variant& states = replies[4 * i + 2];
    const Variant& interfaces = replies[4 * i + 3];
    CachedItem item;
    item.path = children[i].second;
    item.parent = parent;
    item.index = children[i].first;
    // An object that cannot be read whole is listed as unreadable, and so as sensitive: a role
    // or states without the rest would look harmless where they might not be.
    if (!role || !properties || !states || !interfaces) {
      item.unreadable = true;
      items_[item.path] = std::move(item);
      continue;
    }
    g_variant_get(role.get(), "(u)", &item.role);
    GVariantIter* iter = nullptr;
    g_variant_get(states.get(), "(au)", &iter);
    item.states = state_bits(iter);
    g_variant_iter_free(iter);
    g_variant_get(interfaces.get(), "(as)", &iter);
    item.interfaces = interface_bits(iter);
    g_variant_iter_free(iter);
    GVariant* dictionary = g_variant_get_child_value(properties.get(), 0);
    const gchar* text = nullptr;
    if (g_variant_lookup(dictionary, "Name", "&s", &text)) item.name = given_name(text);
    if (g_variant_lookup(dictionary, "Description", "&s", &text)) item.description = text;
    gint32 count = 0;
    if (g_variant_lookup(dictionary, "ChildCount", "i", &count)) item.child_count = count;
    g_variant_unref(dictionary);
    items_[item.path] = std::move(item);
  }
}

}  // namespace qf::atspi
