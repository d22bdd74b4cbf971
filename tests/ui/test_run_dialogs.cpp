// The Communications dialog, the test options dialog and the about box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "RunTestSupport.h"
#include "ui/dialogs/TAboutFRM.h"
#include "ui/dialogs/TOptionsFRM.h"
#include "ui/run/TParamsFRM.h"

namespace kov::test {
namespace {

const QString Comm = QStringLiteral("Communications");

// Member initializers run before the constructor body, so `store` first comes from
// `FromFile(QString())` before the base directory points at the temporary folder. `SetUp` replaces
// it once the folder is set.
class Dialogs : public ::testing::Test {
protected:
    // Points the base directory at this test's temporary folder so every store and dialog below
    // reads and writes there. It also installs the scripted prompt, so message boxes end up in
    // `prompt.shown` and `prompt.Texts()`.
    Dialogs()
    {
        App();
        SettingsStore::SetBaseDirectory(settingsDir.path());
        SetPrompt(&prompt);
    }
    // Undoes the constructor in reverse order, so no later test keeps this fixture's prompt or
    // folder.
    ~Dialogs() override
    {
        SetPrompt(nullptr);
        SettingsStore::SetBaseDirectory(QString());
    }
    // Deleted with everything in it when the fixture is destroyed, so each test starts from an
    // empty settings folder.
    QTemporaryDir settingsDir;
    ScriptedPrompt prompt;
    // Opened after the settings folder is set, as every window opens it.
    SettingsStore store{SettingsStore::FromFile(QString())};

    // gtest calls `SetUp` after the constructor, so this store is made after `SetBaseDirectory`
    // and works on the temporary folder.
    void SetUp() override { store = SettingsStore(); }
};

// ---- Communications ----

TEST_F(Dialogs, PortListHasTheComEntriesTheDevicesFoundAndTheVirtualKtu)
{
    // Written before the dialog opens, so the selection checked below comes from the store and not
    // from a default `CommSettings`.
    store.WriteInteger(Comm, QStringLiteral("ComPort"), 5);
    CommSettings settings;
    TParamsFRM dialog(settings, {});
    QComboBox& ports = *dialog.DropComPort;
    // Entries are COM1..COM32 at indices 0..31, then the detected devices, then the virtual KTU
    // last. That gives 33 plus one per detected device.
    ASSERT_GE(ports.count(), 33);
    for (int n = 1; n <= 32; ++n) {
        EXPECT_EQ(ports.itemText(n - 1), QStringLiteral("COM%1").arg(n));
        // COM entries carry no device name. Only detected adapters and stored names fill
        // `EntryDevice`.
        EXPECT_TRUE(dialog.EntryDevice(n - 1).isEmpty());
    }
    EXPECT_EQ(ports.itemText(ports.count() - 1), QStringLiteral("Virtual KTU"));
    EXPECT_EQ(ports.count(), 33 + DetectedSerialDevices().size());
    // COM1 is index 0, so a stored ComPort of 5 selects index 4.
    EXPECT_EQ(ports.currentIndex(), 4);  // stored ComPort 5
    EXPECT_EQ(dialog.DropBaudRate->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(dialog.rbXModem->isChecked());
    QStringList rates;
    for (int i = 0; i < dialog.DropBaudRate->count(); ++i)
        rates << dialog.DropBaudRate->itemText(i);
    // Rates run fastest first. 9600 is preselected when nothing is stored.
    EXPECT_EQ(rates, (QStringList{"38400", "19200", "9600", "4800", "2400", "1200", "600", "300"}));
    // COMn is the n-th serial port of this system.
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
    // The same n-1 rule at the top end: COM32 is /dev/ttyS31.
    EXPECT_EQ(ComPortDevice(32), "/dev/ttyS31");
}

TEST_F(Dialogs, VirtualKtuIsTheDefaultUntilAPortIsStored)
{
    CommSettings settings;
    // The store is empty after `SetUp`, so `ReadCommSettings` falls back to the virtual KTU.
    ReadCommSettings(store, settings);
    EXPECT_TRUE(UsesVirtualKtu(settings));
    {
        // The scope ends this dialog before the store is changed below.
        TParamsFRM dialog(settings, {});
        EXPECT_EQ(dialog.DropComPort->currentText(), QStringLiteral("Virtual KTU"));
    }
    // Storing a port number alone leaves the virtual KTU: ComPort 2 maps to /dev/ttyS1.
    store.WriteInteger(Comm, QStringLiteral("ComPort"), 2);
    ReadCommSettings(store, settings);
    EXPECT_FALSE(UsesVirtualKtu(settings));
    EXPECT_EQ(PortDevice(settings), "/dev/ttyS1");
}

TEST_F(Dialogs, XModemIsRefusedBelow1200Baud)
{
    CommSettings settings;
    TParamsFRM dialog(settings, {});
    // Compared exactly, including the \r\n line break.
    const QString notice = QStringLiteral("X Modem protocol not available\r\nfor baudrates below 1200.");
    // XModem is checked by default, so picking 600 shows the notice once and switches the protocol
    // to ASCII.
    dialog.DropBaudRate->setCurrentText(QStringLiteral("600"));
    EXPECT_EQ(prompt.Texts(), QStringList{notice});
    EXPECT_TRUE(dialog.rbAscii->isChecked());
    // Trying XModem again at 600 repeats the notice and leaves ASCII checked.
    dialog.rbXModem->click();
    EXPECT_EQ(prompt.Texts(), (QStringList{notice, notice}));
    EXPECT_TRUE(dialog.rbAscii->isChecked());
    // 1200 is the lowest rate that allows XModem. No third notice appears, so `shown` stays at 2.
    dialog.DropBaudRate->setCurrentText(QStringLiteral("1200"));
    dialog.rbXModem->click();
    EXPECT_TRUE(dialog.rbXModem->isChecked());
    EXPECT_EQ(prompt.shown.size(), 2u);
}

TEST_F(Dialogs, OkStoresTheSettingsClosesThePortAndSetsTheTimeOut)
{
    struct Case {
        const char* baud;
        int ticks;
    };
    // The timeout grows as the rate falls: 184 ticks at 9600, 386 at 1200, 1546 at 300.
    for (const Case& c : {Case{"9600", 184}, Case{"1200", 386}, Case{"300", 1546}}) {
        CommSettings settings;
        int closes = 0;
        // The close callback is counted, and accept must call it exactly once per dialog.
        TParamsFRM dialog(settings, [&] { ++closes; });
        // Index 2 is COM3, so ComPort becomes 3 and PortName stays empty.
        dialog.DropComPort->setCurrentIndex(2);
        dialog.DropBaudRate->setCurrentText(QString::fromLatin1(c.baud));
        dialog.rbAscii->setChecked(true);
        dialog.accept();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(settings.TransferTimeoutTicks, c.ticks) << c.baud;
        EXPECT_EQ(settings.ComPort, 3);
        EXPECT_TRUE(settings.PortName.empty());
        EXPECT_EQ(settings.Protocol, ProtocolAscii);
        EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("BaudRate"), 0), QString::fromLatin1(c.baud).toInt());
        EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("ComPort"), 0), 3);
        // Protocol 1 is ASCII in the store, matching the stored 1 that checks `rbAscii` in the
        // cancel test.
        EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("Protocol"), 0), 1);
        EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("DataBits"), 0), 8);
        EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("StopBits"), 0), 2);
        // A default of -1 proves Parity was actually written as 0, not just missing. The "x"
        // default below does the same for the empty PortName.
        EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("Parity"), -1), 0);
        EXPECT_EQ(store.ReadString(Comm, QStringLiteral("PortName"), QStringLiteral("x")), QString());
    }
}

TEST_F(Dialogs, OtherDevicesAndTheVirtualKtuAreStoredByName)
{
    // A stored PortName outranks the stored ComPort when the dialog picks its selection.
    store.WriteInteger(Comm, QStringLiteral("ComPort"), 4);
    store.WriteString(Comm, QStringLiteral("PortName"), QStringLiteral("/dev/ttyUSB7"));
    CommSettings settings;
    {
        TParamsFRM dialog(settings, {});
        // The stored adapter stays selectable even when it is not plugged in.
        EXPECT_EQ(dialog.EntryDevice(dialog.DropComPort->currentIndex()), QStringLiteral("/dev/ttyUSB7"));
        // The last entry is the virtual KTU.
        dialog.DropComPort->setCurrentIndex(dialog.DropComPort->count() - 1);
        dialog.accept();
    }
    EXPECT_TRUE(UsesVirtualKtu(settings));
    EXPECT_EQ(settings.ComPort, 4);  // kept for a later COM entry
    // The virtual KTU is written by name, so reading the store back selects it again.
    EXPECT_EQ(store.ReadString(Comm, QStringLiteral("PortName")), QStringLiteral("Virtual KTU"));
    CommSettings again;
    ReadCommSettings(store, again);
    EXPECT_TRUE(UsesVirtualKtu(again));
}

// The answer-driven waits are off for a real KTU until the user ticks them; the choice is stored and
// shown again.
TEST_F(Dialogs, AnswerDrivenWaitsAreChosenByTheUserAndKept)
{
    CommSettings settings;
    {
        TParamsFRM dialog(settings, {});
        // Shown and exposed so the key and mouse events below reach real widgets.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.ckboxAnswerWaits->isChecked());
        EXPECT_EQ(settings.Waits, WaitMode::Automatic);  // fixed for a port, answer-driven for the virtual KTU
        // Index 0 is COM1, a real port, which is the case where the tick matters.
        dialog.DropComPort->setCurrentIndex(0);
        dialog.ckboxAnswerWaits->setFocus();
        // Space on the focused checkbox ticks it, and the OK button then accepts the dialog.
        QTest::keyClick(dialog.ckboxAnswerWaits, Qt::Key_Space);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    EXPECT_EQ(settings.Waits, WaitMode::AnswerDriven);
    EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("AnswerWaits"), 0), 1);
    CommSettings again;
    ReadCommSettings(store, again);
    EXPECT_EQ(again.Waits, WaitMode::AnswerDriven);
    {
        TParamsFRM dialog(again, {});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.ckboxAnswerWaits->isChecked());
        // The mouse click lands inside the checkbox near its left edge, unticking it before OK.
        QTest::mouseClick(dialog.ckboxAnswerWaits, Qt::LeftButton, {}, QPoint(5, dialog.ckboxAnswerWaits->height() / 2));
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    EXPECT_EQ(again.Waits, WaitMode::Automatic);
    // A default of 1 shows that the 0 was really stored.
    EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("AnswerWaits"), 1), 0);
}

TEST_F(Dialogs, CancelStoresNothingButKeepsTheValuesRead)
{
    store.WriteInteger(Comm, QStringLiteral("BaudRate"), 2400);
    store.WriteInteger(Comm, QStringLiteral("Protocol"), 1);
    CommSettings settings;
    // Overwritten by the stored 2400 when the dialog opens, which is what survives the cancel.
    settings.BaudRate = 38400;
    {
        TParamsFRM dialog(settings, {});
        EXPECT_TRUE(dialog.rbAscii->isChecked());
        dialog.DropBaudRate->setCurrentText(QStringLiteral("19200"));
        dialog.reject();
    }
    EXPECT_EQ(settings.BaudRate, 2400);
    EXPECT_EQ(store.ReadInteger(Comm, QStringLiteral("BaudRate"), 0), 2400);
    // Cancel writes no communication value, yet the window position under ParamsFRM is still
    // stored.
    EXPECT_FALSE(store.ValueExists(Comm, QStringLiteral("PortName")));
    EXPECT_TRUE(store.ValueExists(QStringLiteral("ParamsFRM"), QStringLiteral("Left")));
}

TEST_F(Dialogs, UnmatchedStoredValuesSelectNothingAndOkKeepsThem)
{
    // Neither 115200 nor stop bits 3 is in its list, so both combo boxes show no selection.
    store.WriteInteger(Comm, QStringLiteral("BaudRate"), 115200);
    store.WriteInteger(Comm, QStringLiteral("StopBits"), 3);
    CommSettings settings;
    TParamsFRM dialog(settings, {});
    EXPECT_EQ(dialog.DropBaudRate->currentIndex(), -1);
    EXPECT_EQ(dialog.DropStopBits->currentIndex(), -1);
    dialog.accept();
    EXPECT_EQ(settings.BaudRate, 115200);
    EXPECT_EQ(settings.StopBits, 3);
    // Same tick count as the 9600 case.
    EXPECT_EQ(settings.TransferTimeoutTicks, 184);
}

// ---- Test options ----

TEST_F(Dialogs, SeveralRunsDisableShowResultsAndOneRestoresIt)
{
    // Stored true, so `options` and the checkbox both start ticked once the dialog reads the
    // store.
    store.WriteBool(QStringLiteral("TestOptions"), QStringLiteral("ShowResults"), true);
    TestOptions options;
    TOptionsFRM dialog(options);
    EXPECT_TRUE(options.ShowResults);
    EXPECT_EQ(dialog.spnRunTimes->value(), 1);
    EXPECT_TRUE(dialog.ckboxShowResults->isChecked());
    // More than one run unticks and disables ShowResults. Going back to 1 restores the ticked
    // state.
    dialog.spnRunTimes->setValue(5);
    EXPECT_FALSE(dialog.ckboxShowResults->isChecked());
    EXPECT_FALSE(dialog.ckboxShowResults->isEnabled());
    dialog.spnRunTimes->setValue(1);
    EXPECT_TRUE(dialog.ckboxShowResults->isChecked());
    EXPECT_TRUE(dialog.ckboxShowResults->isEnabled());
    // The spin box clamps to 1..1000000, so 2000000 gives 1000000 and 0 gives 1.
    dialog.spnRunTimes->setValue(2000000);
    EXPECT_EQ(dialog.spnRunTimes->value(), 1000000);
    dialog.spnRunTimes->setValue(0);
    EXPECT_EQ(dialog.spnRunTimes->value(), 1);
}

TEST_F(Dialogs, OkWritesTheOptionsAndCancelLeavesThem)
{
    TestOptions options;
    {
        TOptionsFRM dialog(options);
        dialog.spnRunTimes->setValue(3);
        dialog.ckboxShowRunStatus->setChecked(false);
        // Reject leaves `options` at its defaults and writes no RunTimes to the store.
        dialog.reject();
    }
    EXPECT_EQ(options.RunTimes, 1);
    EXPECT_TRUE(options.ShowRunStatus);
    EXPECT_FALSE(store.ValueExists(QStringLiteral("TestOptions"), QStringLiteral("RunTimes")));
    {
        TOptionsFRM dialog(options);
        dialog.spnRunTimes->setValue(3);
        dialog.ckboxShowRunStatus->setChecked(false);
        dialog.accept();
    }
    EXPECT_EQ(options.RunTimes, 3);
    // False because choosing 3 runs unticked ShowResults before accept.
    EXPECT_FALSE(options.ShowResults);
    EXPECT_FALSE(options.ShowRunStatus);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("TestOptions"), QStringLiteral("RunTimes"), 0), 3);
    EXPECT_FALSE(store.ReadBool(QStringLiteral("TestOptions"), QStringLiteral("ShowRunStatus"), true));
    // The dialog's position is stored under OptionsFRM on accept.
    EXPECT_TRUE(store.ValueExists(QStringLiteral("OptionsFRM"), QStringLiteral("Top")));
}

// ---- About ----

TEST_F(Dialogs, AboutBoxShowsTheBuildInformation)
{
    TAboutFRM about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.ProductName(), ReadVersionValue(QStringLiteral("ProductName"), QStringLiteral("-")));
    // The version shown is the build's `KOV_PROJECT_VERSION` macro with a "Version " prefix.
    EXPECT_EQ(about.Version->text(), QStringLiteral("Version ") + QStringLiteral(KOV_PROJECT_VERSION));
    EXPECT_FALSE(about.Copyright->text().isEmpty());
}

TEST_F(Dialogs, AboutBoxKeepsItsWidth)
{
    TAboutFRM about;
    const QSize before = about.size();
    // At least 420 wide before showing, and showing must not resize it.
    EXPECT_GE(before.width(), 420);
    about.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(about.size(), before);
    // Every text fits: the wrapped copyright is shown whole.
    EXPECT_GE(about.Copyright->height(), about.Copyright->heightForWidth(about.Copyright->width()));
    about.close();
}

}  // namespace
}  // namespace kov::test
