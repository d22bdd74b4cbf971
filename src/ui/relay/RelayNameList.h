#pragma once
// The relay names as every drop-down list of relay types shows them: sorted by name without regard
// to case (names differing only in case keep a fixed order).

#include <QStringList>

#include <string>
#include <vector>

namespace kov {

QStringList SortedRelayNames(const std::vector<std::string>& names);

// The relays of CurrentUut the user picks from (no OTHER entries), sorted; empty without a database.
QStringList PickableRelayNames();

}  // namespace kov
