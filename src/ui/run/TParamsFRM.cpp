/*
 * Builds the Communications dialog and moves the line settings between the settings store, the
 * caller's CommSettings and the controls. The constructor first reads the store into the shared
 * settings. It then fills the port list in a fixed order: 32 COM entries, then the other devices,
 * then the virtual KTU last. Only after that does it select the stored values. On OK, accept
 * closes the port through the callback, copies the controls back into the settings, derives the
 * transfer time-out from the baud rate and writes the store. XModem is refused below 1200 baud by
 * switching the choice to ASCII.
 */
#include "ui/run/TParamsFRM.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include "ui/common/FormPosition.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/Prompt.h"
#include "settings/SettingsStore.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// COMn sits at list index n-1, so indices 0..31 are COM entries and any index from 32 up is
// another device; accept relies on this split.
constexpr int ComEntries = 32;
constexpr int CommunicationsHelpTopic = kHelpCommunications;

// /dev/ttyS0 .. /dev/ttyS31 are the COM entries already.
bool IsComDevice(const QString& path)
{
    // Only the number decides: "/dev/ttyS5" gives 5 < 32 and is left out of the detected list,
    // while "/dev/ttyS40" gives 40 and is listed as a device of its own.
    static const QRegularExpression com(QStringLiteral("^/dev/ttyS([0-9]+)$"));
    const auto match = com.match(path);
    return match.hasMatch() && match.captured(1).toInt() < ComEntries;
}

// Gives -1 when no entry matches, which leaves the box without a selection; accept then keeps the
// stored value.
int IndexOfText(const QComboBox& box, const QString& text)
{
    return box.findText(text, Qt::MatchExactly);
}

}  // namespace

bool UsesVirtualKtu(const CommSettings& settings)
{
    // The comparison ignores case, so a stored "virtual ktu" selects the virtual KTU too.
    return PathToQt(settings.PortName).compare(QLatin1String(VirtualKtuName), Qt::CaseInsensitive) == 0;
}

void ReadCommSettings(const SettingsStore& store, CommSettings& settings)
{
    // The narrowing casts copy the stored values as they are; TransferTimeoutTicks is not touched
    // here.
    const settings::CommunicationsValues stored = settings::ReadCommunications(store);
    settings.ComPort = static_cast<std::uint16_t>(stored.ComPort);
    settings.BaudRate = stored.BaudRate;
    settings.Parity = static_cast<std::uint8_t>(stored.Parity);
    settings.DataBits = static_cast<std::uint16_t>(stored.DataBits);
    settings.StopBits = static_cast<std::uint16_t>(stored.StopBits);
    settings.Protocol = static_cast<std::uint8_t>(stored.Protocol);
    settings.PortName = PathFromQt(stored.PortName);
    // Not chosen: fixed waits for a port, answer-driven ones for the virtual KTU.
    settings.Waits = stored.AnswerWaits ? WaitMode::AnswerDriven : WaitMode::Automatic;
}

QStringList DetectedSerialDevices()
{
    QStringList devices;
    // Empty paths, COM devices and repeats are skipped, and the result is sorted, so the list
    // order does not depend on the order the ports are reported in.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        if (!path.isEmpty() && !IsComDevice(path) && !devices.contains(path))
            devices << path;
    }
    devices.sort();
    return devices;
}

TParamsFRM::TParamsFRM(CommSettings& settings, std::function<void()> closePort, QWidget* parent)
    : QDialog(parent), settings_(settings), closePort_(std::move(closePort))
{
    setObjectName(settings::section::ParamsWindow);
    setWindowTitle(tr("Communications"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The dialog is sized and fixed only after all visible controls are laid out, and before its
    // saved position is restored.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    DropComPort = new QComboBox;
    DropComPort->setObjectName(QStringLiteral("DropComPort"));
    DropComPort->setMinimumContentsLength(16);
    DropComPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DropBaudRate = new QComboBox;
    DropBaudRate->setObjectName(QStringLiteral("DropBaudRate"));
    // The baud list shows text, so stored rates are matched and read back by their text.
    for (const int rate : settings::communications::kBaudRates)
        DropBaudRate->addItem(QString::number(rate));
    auto* portLabel = new QLabel(tr("Comm Port"));
    portLabel->setBuddy(DropComPort);
    auto* baudLabel = new QLabel(tr("Baud Rate"));
    baudLabel->setBuddy(DropBaudRate);
    top->addWidget(portLabel, 0, 0);
    top->addWidget(DropComPort, 1, 0);
    top->addWidget(baudLabel, 0, 1);
    top->addWidget(DropBaudRate, 1, 1);
    layout->addLayout(top);

    auto* group = new QGroupBox(tr("File Download Protocol"));
    auto* groupLayout = new QGridLayout(group);
    rbXModem = new QRadioButton(tr("XModem"));
    rbXModem->setObjectName(QStringLiteral("rbXModem"));
    rbAscii = new QRadioButton(tr("ASCII"));
    rbAscii->setObjectName(QStringLiteral("rbAscii"));
    auto* protocols = new QButtonGroup(this);
    protocols->addButton(rbXModem);
    protocols->addButton(rbAscii);
    groupLayout->addWidget(rbXModem, 0, 0);
    groupLayout->addWidget(new QLabel(tr("(Error Correction)")), 0, 1);
    groupLayout->addWidget(rbAscii, 1, 0);
    groupLayout->addWidget(new QLabel(tr(" (Fastest Download)")), 1, 1);
    layout->addWidget(group);

    ckboxAnswerWaits = new QCheckBox(tr("Go on as soon as the KTU has answered"));
    ckboxAnswerWaits->setObjectName(QStringLiteral("ckboxAnswerWaits"));
    ckboxAnswerWaits->setToolTip(tr("Off: every wait for the KTU runs its full fixed length.\n"
                                    "On: a wait ends as soon as the KTU's answer is there, the fixed length\n"
                                    "staying the longest wait. The virtual KTU is always answered so."));
    layout->addWidget(ckboxAnswerWaits);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelp(CommunicationsHelpTopic, this); });

    // Data bits, stop bits and parity are kept and saved like the others but are not offered: the
    // KTU's line is always 8 data bits, 2 stop bits, no parity.
    auto* hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("pnlLineFormat"));
    auto* hiddenLayout = new QFormLayout(hidden);
    DropDataBits = new QComboBox;
    DropDataBits->setObjectName(QStringLiteral("DropDataBits"));
    DropDataBits->addItems({QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")});
    DropStopBits = new QComboBox;
    DropStopBits->setObjectName(QStringLiteral("DropStopBits"));
    DropStopBits->addItems({QStringLiteral("2"), QStringLiteral("1")});
    DropParity = new QComboBox;
    DropParity->setObjectName(QStringLiteral("DropParity"));
    // The parity is stored by its place in the list, so its names may be translated.
    DropParity->addItems({tr("NONE"), tr("ODD"), tr("EVEN"), tr("MARK"), tr("SPACE")});
    hiddenLayout->addRow(tr("Data Bits"), DropDataBits);
    hiddenLayout->addRow(tr("Stop Bits"), DropStopBits);
    hiddenLayout->addRow(tr("Parity"), DropParity);
    hidden->hide();

    // Opening: position, the stored values, the lists.
    adjustSize();
    setFixedSize(sizeHint());
    RestoreFormPosition(*this);
    // This overwrites the caller's settings before the list is filled, because FillPortList and
    // SelectStoredValues both read the port name from them.
    ReadCommSettings(SettingsStore(), settings_);
    FillPortList(DetectedSerialDevices());
    SelectStoredValues();

    // These are connected only after the stored values are selected, so opening with a stored low
    // baud rate and XModem brings up no message; clicked fires only on a user's click.
    connect(DropBaudRate, &QComboBox::currentIndexChanged, this, [this] { CheckXModemBaudRate(); });
    connect(rbXModem, &QRadioButton::clicked, this, [this] { CheckXModemBaudRate(); });
}

TParamsFRM::~TParamsFRM() = default;

void TParamsFRM::FillPortList(const QStringList& detected)
{
    DropComPort->clear();
    // The COM entries carry an empty string as data, which EntryDevice returns for them.
    for (int n = 1; n <= ComEntries; ++n)
        DropComPort->addItem(QString::asprintf("COM%d", n), QString());
    QStringList others = detected;
    const QString stored = PathToQt(settings_.PortName);
    // A stored device that is not plugged in now stays selectable, so OK does not lose it.
    if (!stored.isEmpty() && !UsesVirtualKtu(settings_) && !others.contains(stored))
        others << stored;
    for (const QString& device : others)
        DropComPort->addItem(device, device);
    // This entry always comes last, and SelectStoredValues selects it by count() - 1.
    DropComPort->addItem(QString::fromLatin1(VirtualKtuName), QString::fromLatin1(VirtualKtuName));
}

QString TParamsFRM::EntryDevice(int index) const
{
    return DropComPort->itemData(index).toString();
}

void TParamsFRM::SelectStoredValues()
{
    // ComPort 1..32 selects index 0..31; 0 or anything above 32 leaves no port selected.
    if (settings_.PortName.empty()) {
        const int index = settings_.ComPort - 1;
        DropComPort->setCurrentIndex(index >= 0 && index < ComEntries ? index : -1);
    } else if (UsesVirtualKtu(settings_)) {
        DropComPort->setCurrentIndex(DropComPort->count() - 1);
    } else {
        // findData matches the device path held as item data, which FillPortList made sure is
        // present.
        DropComPort->setCurrentIndex(DropComPort->findData(PathToQt(settings_.PortName)));
    }
    DropBaudRate->setCurrentIndex(IndexOfText(*DropBaudRate, QString::number(settings_.BaudRate)));
    // Parity is the list position 0..4 (NONE..SPACE); any other value leaves the box without a
    // selection.
    DropParity->setCurrentIndex(settings_.Parity <= 4 ? settings_.Parity : -1);
    DropDataBits->setCurrentIndex(IndexOfText(*DropDataBits, QString::number(settings_.DataBits)));
    DropStopBits->setCurrentIndex(IndexOfText(*DropStopBits, QString::number(settings_.StopBits)));
    ckboxAnswerWaits->setChecked(settings_.Waits == WaitMode::AnswerDriven);
    if (settings_.Protocol == ProtocolXModem)
        rbXModem->setChecked(true);
    else
        rbAscii->setChecked(true);
}

void TParamsFRM::CheckXModemBaudRate()
{
    // Nothing to check while no rate is selected or ASCII is chosen.
    if (DropBaudRate->currentIndex() < 0 || !rbXModem->isChecked())
        return;
    // For example, 300 baud with XModem brings up the message and turns ASCII on; 1200 and above
    // pass.
    if (DropBaudRate->currentText().toInt() < 1200) {
        CurrentPrompt().Message(this, tr("X Modem protocol not available\r\nfor baudrates below 1200."));
        rbAscii->setChecked(true);
    }
}

void TParamsFRM::accept()
{
    // The port is closed before the settings change, so the next activity opens it with the new
    // values.
    if (closePort_)
        closePort_();

    const int portIndex = DropComPort->currentIndex();
    const QString device = portIndex >= 0 ? EntryDevice(portIndex) : QString();
    // Index -1 (nothing selected) also lands here and gives port number 0; COM3 at index 2 gives
    // ComPort 3 with an empty PortName.
    if (portIndex < ComEntries) {
        // A COM entry, or none selected (port number 0, which the link then fails to open).
        settings_.ComPort = static_cast<std::uint16_t>(portIndex + 1);
        settings_.PortName.clear();
    } else {
        // Another device keeps the last port number, so choosing a COM entry later finds it again.
        settings_.PortName = PathFromQt(device);
    }
    // A list without a selection (a stored value none of its entries matches) keeps the value.
    if (DropBaudRate->currentIndex() >= 0)
        settings_.BaudRate = DropBaudRate->currentText().toInt();
    // This is recomputed on every OK, from the rate just chosen or the one kept.
    settings_.TransferTimeoutTicks = DialogTransferTimeoutTicks(settings_.BaudRate);
    if (DropParity->currentIndex() >= 0)
        settings_.Parity = static_cast<std::uint8_t>(DropParity->currentIndex());
    if (DropDataBits->currentIndex() >= 0)
        settings_.DataBits = static_cast<std::uint16_t>(DropDataBits->currentText().toInt());
    if (DropStopBits->currentIndex() >= 0)
        settings_.StopBits = static_cast<std::uint16_t>(DropStopBits->currentText().toInt());
    settings_.Protocol = rbXModem->isChecked() ? ProtocolXModem : ProtocolAscii;
    settings_.Waits = ckboxAnswerWaits->isChecked() ? WaitMode::AnswerDriven : WaitMode::Automatic;

    settings::CommunicationsValues stored;
    stored.ComPort = settings_.ComPort;
    stored.BaudRate = settings_.BaudRate;
    stored.Parity = settings_.Parity;
    stored.DataBits = settings_.DataBits;
    stored.StopBits = settings_.StopBits;
    stored.Protocol = settings_.Protocol;
    stored.PortName = PathToQt(settings_.PortName);
    // The store gets the check box as 1 or 0, not the WaitMode value.
    stored.AnswerWaits = ckboxAnswerWaits->isChecked() ? 1 : 0;
    SettingsStore store;
    settings::WriteCommunications(store, stored);
    // The base accept runs last, so the dialog closes only after the settings and the store are
    // written.
    QDialog::accept();
}

void TParamsFRM::done(int result)
{
    // The flag saves the position once, even if done is reached more than once.
    if (!positionSaved_) {
        positionSaved_ = true;
        SaveFormPosition(*this);
    }
    QDialog::done(result);
}

}  // namespace kov
