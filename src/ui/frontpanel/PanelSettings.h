#pragma once
// The front panel's values as the settings section "FrontPanel" keeps them: every value is the text
// of its field (the names and defaults are those of settings::front_panel).

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace kov::panel {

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
