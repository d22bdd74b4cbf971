#pragma once
// The Communications dialog: serial port, baud rate and download protocol of the KTU link, kept in
// the settings section "Communications". Besides "COM1" to "COM32" (COMn is /dev/ttyS(n-1) here) the
// port list offers the serial devices found on this machine and "Virtual KTU", the built-in ktu-sim
// on a pseudo-terminal. The device chosen is stored as "PortName" beside the port number: empty for
// a COM entry, the device path, or "Virtual KTU".

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "link/CommSettings.h"
#include "settings/Settings.h"

class QButtonGroup;
class QComboBox;
class QRadioButton;
class QCheckBox;

namespace kov {

class SettingsStore;

// The port entry and the stored "PortName" of the built-in virtual KTU.
inline constexpr const char* VirtualKtuName = settings::communications::kVirtualKtu.data();

// True when the settings name the virtual KTU.
bool UsesVirtualKtu(const CommSettings& settings);

// Reads the section "Communications" into settings (defaults where a value is missing). Without any
// stored port (neither "ComPort" nor "PortName") the virtual KTU is chosen, so a new installation
// can run a test at once. TransferTimeoutTicks is left alone.
void ReadCommSettings(const SettingsStore& store, CommSettings& settings);

// Serial devices of this machine that the COM entries do not already name (USB adapters and the
// like), as device paths.
QStringList DetectedSerialDevices();

class TParamsFRM : public QDialog {
    Q_OBJECT
public:
    // Reads the stored settings into `settings` (as the dialog always has), shows them, and on OK
    // writes the new values there and to the store. `closePort` runs first on OK so that the next
    // download, run or live command opens the port with the new settings.
    TParamsFRM(CommSettings& settings, std::function<void()> closePort, QWidget* parent = nullptr);
    ~TParamsFRM() override;

    // Controls, by the names the rest of the program (and the tests) know them.
    QComboBox* DropComPort = nullptr;
    QComboBox* DropBaudRate = nullptr;
    QComboBox* DropDataBits = nullptr;
    QComboBox* DropStopBits = nullptr;
    QComboBox* DropParity = nullptr;
    QRadioButton* rbXModem = nullptr;
    QRadioButton* rbAscii = nullptr;
    // A real KTU's waits end as soon as it has answered, instead of the fixed waits.
    QCheckBox* ckboxAnswerWaits = nullptr;

    // The device of each port entry ("" for COM1..COM32, a path, or "Virtual KTU").
    QString EntryDevice(int index) const;

    void accept() override;
    void done(int result) override;

private:
    void FillPortList(const QStringList& detected);
    void SelectStoredValues();
    void CheckXModemBaudRate();

    CommSettings& settings_;
    std::function<void()> closePort_;
    bool positionSaved_ = false;
};

}  // namespace kov
