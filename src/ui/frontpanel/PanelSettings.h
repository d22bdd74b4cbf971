#pragma once
// The front panel's settings section "FrontPanel": every value is kept as the text of its field.
//   "RType"       relay name of the panel's test when it was closed (default: the current relay)
//   "Freq"        the frequency field (default "60.0")
//   "ChanMag"i    magnitude field of channel i, for labelled channels only (default "0.0")
//   "ChanAng"i    angle field of channel i, for labelled channels only (default "0.0")

#include <QString>

#include <array>
#include <optional>

namespace kov::panel {

inline constexpr const char* kSection = "FrontPanel";

struct StoredPanel {
    QString relayType;
    QString frequency;
    std::array<QString, 12> magnitude;
    std::array<QString, 12> angle;
};

// The stored values; relayFallback stands in for a missing "RType".
StoredPanel ReadStoredPanel(const QString& relayFallback);

// Writes "RType", "Freq" and, for each channel given (a labelled one), its two fields.
void WriteStoredPanel(const QString& relayType, const QString& frequency,
                      const std::array<std::optional<std::pair<QString, QString>>, 12>& channels);

}  // namespace kov::panel
