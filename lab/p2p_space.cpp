/*
 * Keeps the peer-to-peer name space as nodes found or made by computer name, and answers backslash
 * paths against it. place resolves a path to a node and the parts below it, list walks those parts
 * through computer information, applications and instances, and dropSession clears what a session
 * left on every node.
 */
#include "lab/p2p_space.h"

#include "platform/backslash_path.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

namespace lab::p2p {

constexpr char kComputerInformation[] = "Computer Information";
constexpr char kComputerName[] = "Computer Name";
constexpr char kApplications[] = "Applications";

// Needs equal lengths and bytes that match after lowercasing, so "App" equals "aPP" but not "App
// ".
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> splitPath(const std::string& path) { return ulvo::plat::splitBackslashPath(path); }

Application* Node::app(const std::string& name) {
    for (Application& a : apps) {
        if (equalsNoCase(a.name, name)) return &a;
    }
    return nullptr;
}

// An existing match is reused, so a later "APP" returns the entry made as "app" and keeps that
// first spelling.
Application& Node::addApp(const std::string& name) {
    if (Application* a = app(name)) return *a;
    apps.push_back(Application{name, {}});
    return apps.back();
}

void Node::dropEmptyApps() {
    std::erase_if(apps, [](const Application& a) { return a.instances.empty(); });
}

Node& Space::node(const std::string& computerName) {
    for (Node& n : nodes_) {
        if (n.computerName == computerName) return n;
    }
    // GUIDs differ between lab runs, as they differ between PCs.
    static std::mt19937 random{std::random_device{}()};
    char guid[40];
    // The last field is the counter, so nodes made in one run differ there even if the random
    // fields repeat; the first node's GUID ends in 000000000001.
    std::snprintf(guid, sizeof guid, "{%08X-%04X-4%03X-8%03X-%012X}", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random() & 0xFFF),
                  static_cast<unsigned>(random() & 0xFFF), ++nextGuid_);
    Node fresh;
    fresh.guid = guid;
    fresh.computerName = computerName;
    nodes_.push_back(std::move(fresh));
    return nodes_.back();
}

Node* Space::nodeByGuid(const std::string& guid) {
    for (Node& n : nodes_) {
        if (equalsNoCase(n.guid, guid)) return &n;
    }
    return nullptr;
}

std::optional<Place> Space::place(Node& caller, const std::string& path) {
    if (path.empty() || path.front() != '\\') return std::nullopt;
    Place p;
    p.parts = splitPath(path);
    p.node = &caller;
    if (!p.parts.empty()) {
        // A known GUID as the first part moves the place to that node and drops the part, so
        // "\<guid>\Applications" leaves just "Applications".
        if (Node* named = nodeByGuid(p.parts.front())) {
            p.node = named;
            p.parts.erase(p.parts.begin());
        } else if (p.parts.front().front() == '{') {
            return std::nullopt;  // a node that is not in the space
        }
    }
    return p;
}

std::optional<Entries> Space::list(Node& caller, const std::string& path) {
    const std::vector<std::string> raw = splitPath(path);
    // No parts means the root: "\" lists the nodes with at least one working client, while an
    // empty path gives nothing.
    if (raw.empty()) {
        if (path.empty() || path.front() != '\\') return std::nullopt;
        Entries root;
        for (const Node& n : nodes_) {
            if (n.working > 0) root.emplace_back(n.guid, "");
        }
        return root;
    }
    std::optional<Place> p = place(caller, path);
    if (!p) return std::nullopt;
    Node& n = *p->node;
    const std::vector<std::string>& parts = p->parts;
    if (parts.empty()) return Entries{{kComputerInformation, ""}, {kApplications, ""}};
    if (parts[0] == kComputerInformation && parts.size() == 1) return Entries{{kComputerName, n.computerName}};
    if (parts[0] != kApplications) return std::nullopt;
    if (parts.size() == 1) {
        Entries apps;
        for (const Application& a : n.apps) apps.emplace_back(a.name, "");
        return apps;
    }
    Application* a = n.app(parts[1]);
    if (a == nullptr) return std::nullopt;
    if (parts.size() == 2) {
        Entries ids;
        for (const auto& [id, instance] : a->instances) ids.emplace_back(std::to_string(id), "");
        return ids;
    }
    if (parts.size() != 3) return std::nullopt;
    for (const auto& [id, instance] : a->instances) {
        // Ids match as decimal text, so "07" does not find instance 7.
        if (std::to_string(id) == parts[2]) return instance.values;
    }
    return std::nullopt;
}

void Space::dropSession(int session) {
    for (Node& n : nodes_) {
        for (Application& a : n.apps) {
            std::erase_if(a.instances, [session](const auto& item) { return item.second.session == session; });
        }
        n.dropEmptyApps();
        // Frees the node's database lock if this session held it.
        if (n.lockHolder == session) n.lockHolder = 0;
    }
}

}  // namespace lab::p2p
