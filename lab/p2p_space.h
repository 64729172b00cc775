// The peer-to-peer component's name space, as the lab's stand-in keeps it: one node per
// computer name, each with its computer information and its applications' instances.
//
//   "\"                                       one entry per working node, named by its GUID
//   "\<guid>\Computer Information"            "Computer Name" = the node's computer name
//   "\<guid>\Applications"                    one entry per application with instances
//   "\<guid>\Applications\<app>"              one entry per instance, its id in decimal
//   "\<guid>\Applications\<app>\<id>"         the values stored for that instance
//
// A path that does not start with a node's GUID names the caller's own node. Application
// names compare without regard to case.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lab::p2p {

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, value

struct Instance {
    int32_t id = 0;
    int session = 0;  // the client that made it; its instances go when it goes
    Entries values;
};

struct Application {
    std::string name;  // as first given
    std::map<int32_t, Instance> instances;
};

struct Node {
    std::string guid;
    std::string computerName;
    int working = 0;       // clients of this node that started their work
    int lockHolder = 0;    // the session holding the database lock, 0 none
    int32_t nextInstance = 1;
    std::vector<Application> apps;

    Application* app(const std::string& name);
    Application& addApp(const std::string& name);
    void dropEmptyApps();
};

// A path split into the node it names and the parts below it.
struct Place {
    Node* node = nullptr;
    std::vector<std::string> parts;
};

class Space {
public:
    Node& node(const std::string& computerName);  // made on first use, with a GUID of its own
    Node* nodeByGuid(const std::string& guid);
    const std::deque<Node>& nodes() const { return nodes_; }

    // Nothing for a path that is not well formed.
    std::optional<Place> place(Node& caller, const std::string& path);
    // The entries of a directory; nothing when the path names none now.
    std::optional<Entries> list(Node& caller, const std::string& path);
    // Removes every instance a session made.
    void dropSession(int session);

private:
    std::deque<Node> nodes_;  // never shrinks, so pointers to nodes stay valid
    uint32_t nextGuid_ = 0;
};

bool equalsNoCase(const std::string& a, const std::string& b);
std::vector<std::string> splitPath(const std::string& path);

}  // namespace lab::p2p
