#pragma once
// What --dry-run prints: the plan of the road, item by item, worked out
// from the CD's listing and the disk as they are now, with nothing written.
// An installation lists each folder to make and each file as new, replaced
// or unchanged (the copy's own rule: a file of the same size and time is
// left as it is), then the bytes each volume receives against its free
// space; an uninstall lists each recorded file as deleted or kept, with why.
#include "RoadPlan.h"

#include <QString>
#include <functional>

namespace PlanListing {

enum class Verdict { MakeFolder, New, Replace, Unchanged, Delete, Keep };

// Every item the plan would touch, in the order the run would reach it.
using Visit = std::function<void(Verdict verdict, const QString& path, const QString& why)>;
void Walk(const RoadPlan& plan, const Visit& visit);

// The verdict's word on the listing: "make folder", "new", ...
QString Word(Verdict verdict);

} // namespace PlanListing
