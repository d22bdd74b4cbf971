/*
 * Converts relay names to Qt strings and sorts them without regard to case; PickableRelayNames
 * takes its names from CurrentUut, which can be absent.
 */
#include "ui/relay/RelayNameList.h"

#include <algorithm>

#include "ui/common/QtText.h"
#include "uut/RTA_UUT.h"

namespace kov {

QStringList SortedRelayNames(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << ToQt(name);
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int byText = QString::compare(a, b, Qt::CaseInsensitive);
        // Names equal apart from case fall back to the case-sensitive order, so "Relay" sorts
        // before "relay".
        return byText != 0 ? byText < 0 : a < b;
    });
    return list;
}

QStringList PickableRelayNames()
{
    std::vector<std::string> names;
    if (CurrentUut)
        CurrentUut->RelayNames(names);
    return SortedRelayNames(names);
}

}  // namespace kov
