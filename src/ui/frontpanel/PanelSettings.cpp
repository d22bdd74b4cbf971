/*
 * Moves the front panel's values between the settings store and a StoredPanel, keeping every value
 * as the text of its field. Channels are numbered 1 to 12 in the setting keys and 0 to 11 in the
 * arrays.
 */
#include "ui/frontpanel/PanelSettings.h"

#include "settings/Settings.h"
#include "settings/SettingsStore.h"

namespace kov::panel {

StoredPanel ReadStoredPanel(const QString& relayFallback)
{
    using namespace settings;
    const SettingsStore store;
    StoredPanel stored;
    // With no stored relay type, the caller's fallback is used instead, so a first read matches
    // the relay the caller passes in.
    stored.relayType = store.Exists(front_panel::RelayType) ? store.Read(front_panel::RelayType) : relayFallback;
    stored.frequency = store.Read(front_panel::Frequency);
    for (int i = 1; i <= 12; ++i) {
        stored.magnitude[static_cast<std::size_t>(i - 1)] = store.Read(front_panel::ChannelMagnitude(i));
        stored.angle[static_cast<std::size_t>(i - 1)] = store.Read(front_panel::ChannelAngle(i));
    }
    return stored;
}

void WriteStoredPanel(const QString& relayType, const QString& frequency,
                      const std::array<std::optional<std::pair<QString, QString>>, 12>& channels)
{
    using namespace settings;
    SettingsStore store;
    store.Write(front_panel::RelayType, relayType);
    store.Write(front_panel::Frequency, frequency);
    for (int i = 1; i <= 12; ++i) {
        const auto& channel = channels[static_cast<std::size_t>(i - 1)];
        // A channel given as empty (an unlabelled one) is skipped, so whatever the store already
        // holds for its two fields stays as it was.
        if (!channel)
            continue;
        store.Write(front_panel::ChannelMagnitude(i), channel->first);
        store.Write(front_panel::ChannelAngle(i), channel->second);
    }
}

}  // namespace kov::panel
