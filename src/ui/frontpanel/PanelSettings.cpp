#include "ui/frontpanel/PanelSettings.h"

#include "settings/SettingsStore.h"

namespace kov::panel {

namespace {

QString Key(const char* name, int channel)
{
    return QLatin1String(name) + QString::number(channel);
}

}  // namespace

StoredPanel ReadStoredPanel(const QString& relayFallback)
{
    const SettingsStore store;
    const QString section = QLatin1String(kSection);
    StoredPanel stored;
    stored.relayType = store.ReadString(section, QStringLiteral("RType"), relayFallback);
    stored.frequency = store.ReadString(section, QStringLiteral("Freq"), QStringLiteral("60.0"));
    for (int i = 1; i <= 12; ++i) {
        stored.magnitude[static_cast<std::size_t>(i - 1)] =
            store.ReadString(section, Key("ChanMag", i), QStringLiteral("0.0"));
        stored.angle[static_cast<std::size_t>(i - 1)] = store.ReadString(section, Key("ChanAng", i), QStringLiteral("0.0"));
    }
    return stored;
}

void WriteStoredPanel(const QString& relayType, const QString& frequency,
                      const std::array<std::optional<std::pair<QString, QString>>, 12>& channels)
{
    SettingsStore store;
    const QString section = QLatin1String(kSection);
    store.WriteString(section, QStringLiteral("RType"), relayType);
    store.WriteString(section, QStringLiteral("Freq"), frequency);
    for (int i = 1; i <= 12; ++i) {
        const auto& channel = channels[static_cast<std::size_t>(i - 1)];
        if (!channel)
            continue;
        store.WriteString(section, Key("ChanMag", i), channel->first);
        store.WriteString(section, Key("ChanAng", i), channel->second);
    }
}

}  // namespace kov::panel
