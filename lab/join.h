// A second PC in the lab: a machine folder of its own (computer name, card, adapters,
// registry, shared folder) whose lab joins the lab of another machine folder. The PC's own
// services run in its own lab; the network it joins (the access points and the
// peer-to-peer component) stays with the first lab, whose access points the card hears.
#pragma once

#include <filesystem>
#include <vector>

#include "lab/world.h"

namespace lab {

// The world.conf key naming the machine folder whose lab this PC joins.
inline constexpr char kJoinsKey[] = "joins";

// `ulvo-lab init --join FOLDER`: the PC's own defaults (a card and adapter address of its
// own), the key, and the first lab's settings when this machine has none. Returns the
// first lab's access points as they are now (the PC's card will hear them).
std::vector<AccessPoint> prepareJoin(World& world, const std::filesystem::path& first);

// `ulvo-lab serve` of a joining PC, under the world lock: takes the first lab's network
// and access points as they are now and reaches its component. False when the world joins
// no lab; throws when the first lab does not answer.
bool joinNetwork(World& world);
void leaveNetwork();

}  // namespace lab
