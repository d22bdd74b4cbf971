#pragma once
// The relay database editor: browse the relay types of CurrentUut, create one (with its own
// channels, sharing another relay's channels, or starting from a copy of them), change a type's
// channels, delete a type, and switch the program between the 5 A and the 1 A database file.
//
// Changes go into CurrentUut at once; the database reaches its file only when the database object
// is released (program end, or a switch to the other file here).

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

#include "settings/Settings.h"
#include "uut/RTA_UUT.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace kov {

class GridDelegate;

// The two delivered database files.
inline constexpr const char* kUut5AmpFile = settings::uut_info::k5AmpFile.data();
inline constexpr const char* kUut1AmpFile = settings::uut_info::k1AmpFile.data();

// The folder the database files are looked for in and saved to when a test redirects it; empty (the
// default) for the user's own copy first, then the delivered one (see DataFileReadPath).
QString UutDirectory();
void SetUutDirectory(const QString& directory);

// The effect of a key typed into a unit cell: the cell's new text, or nothing (refused with a beep).
// Tab passes unchanged. key is already upper-cased.
struct UnitKeyOutcome {
    bool accepted = false;
    QString text;
};
UnitKeyOutcome UutUnitKey(QChar key, const QString& current);

class TUutfrm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, New, Update };

    explicit TUutfrm(QWidget* parent = nullptr);
    ~TUutfrm() override;

    Mode CurrentMode() const { return mode_; }

    // Columns of the channel grid (rows 0..11 are channels 1..12; the header is the table's own).
    enum Column { NumberColumn = 0, LabelColumn = 1, ScaleColumn = 2, UnitColumn = 3, ParkColumn = 4 };

    // The controls, by the names the program knows them.
    QComboBox* RelayNameCmb = nullptr;
    QLineEdit* RelayNameEdit = nullptr;
    QTableWidget* CfgStrGrid = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* UpdateBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* HelpBtn = nullptr;
    QGroupBox* FileGroup = nullptr;
    QRadioButton* rad5amp = nullptr;
    QRadioButton* rad1amp = nullptr;
    QPushButton* btnApply = nullptr;
    QGroupBox* OptionsPanel = nullptr;
    QLabel* lblOptionsRelay = nullptr;
    QComboBox* RelayTypeCmb = nullptr;
    QCheckBox* ExistChk = nullptr;
    QCheckBox* StartChk = nullptr;

    // The grid's text at channel row (1..12) and column.
    QString CellText(int channel, int column) const;

    // Validates the grid's current cell as leaving it would; false (after the message) when it fails.
    bool ValidateCurrentCell();

public slots:
    void NewBtnClick();
    void UpdateBtnClick();
    void DeleteBtnClick();
    void OKBtnClick();
    void btnCancelClick();
    void btnApplyClick();
    void RadioClick();
    void ExistChkClick();
    void StartChkClick();
    void HelpBtnClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillRelayNames(const QString& select);
    void ShowRelay(const QString& name);
    void ShowChannels(const ChannelArray& channels);
    void ResetGridToDefaults();
    void SetGridEditable(bool editable);
    void FinishEditing(bool keepText);
    void ParkGrid();
    void EnterBrowseMode();
    void EnterEditMode(Mode mode);
    void FillRelayTypeList();
    void OptionClicked(bool existClicked);
    bool ReadGrid(ChannelArray& channels);
    bool ValidateCell(int row, int column, const QString& text);
    QString CurrentCellText() const;
    void Refuse(const QString& text);
    bool GridKey(QKeyEvent* event, bool inEditor);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void SetCell(int row, int column, const QString& text);

    QString StoredFileName() const;
    QString MarkedFileName() const;
    void MarkStoredFile();
    void SwitchDatabase();
    void CloseForm();

    GridDelegate* delegate_ = nullptr;
    Mode mode_ = Mode::Browse;
    bool gridEditable_ = false;
    bool reporting_ = false;
    bool closing_ = false;
    bool shown_ = false;
};

// Opens the editor modally (the main window's "UUT Database..." and the relay configuration dialog's
// "&New Relay").
void ShowUutDatabaseEditor(QWidget* parent);

// How the editor is run modally: exec() unless a test installs its own runner, which drives the
// shown editor and closes it (an empty runner restores exec()).
using UutEditorRunner = std::function<void(TUutfrm&)>;
void SetUutEditorRunner(UutEditorRunner runner);

}  // namespace kov
