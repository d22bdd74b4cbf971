// The UUT database editor's choice of database file (5 A or 1 A), kept in the settings, and the
// folder the files are looked for in.
#include "ui/relay/TUutfrm.h"

#include <QRadioButton>
#include <QPushButton>

#include <memory>

#include "model/Messages.h"
#include "settings/Folders.h"
#include "settings/SettingsStore.h"
#include "ui/common/Prompt.h"
#include "ui/relay/UutfrmShared.h"

namespace kov {

using namespace uutfrm;

namespace {

const char* const kSwitchFailed = QT_TRANSLATE_NOOP("kov::TUutfrm", "Error changing to new UUT database.\r\nNo change was made.");

QString& DirectoryOverride()
{
    static QString directory;
    return directory;
}

}  // namespace

QString UutDirectory()
{
    return DirectoryOverride();
}

void SetUutDirectory(const QString& directory)
{
    QString folder = directory;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    DirectoryOverride() = folder;
}

// ---- Database file choice ----

QString TUutfrm::StoredFileName() const
{
    // The file start-up loads: a name that could lead out of the program folder reads as the 5 A one.
    return settings::UutDatabaseFileName(SettingsStore());
}

QString TUutfrm::MarkedFileName() const
{
    if (rad5amp->isChecked())
        return QLatin1String(kUut5AmpFile);
    if (rad1amp->isChecked())
        return QLatin1String(kUut1AmpFile);
    return QString();
}

void TUutfrm::MarkStoredFile()
{
    const QString stored = StoredFileName();
    // Neither button stays marked for a file name that is neither of the two.
    rad5amp->setAutoExclusive(false);
    rad1amp->setAutoExclusive(false);
    rad5amp->setChecked(stored == QLatin1String(kUut5AmpFile));
    rad1amp->setChecked(stored == QLatin1String(kUut1AmpFile));
    rad5amp->setAutoExclusive(true);
    rad1amp->setAutoExclusive(true);
}

void TUutfrm::RadioClick()
{
    const QString marked = MarkedFileName();
    btnApply->setEnabled(!marked.isEmpty() && marked != StoredFileName());
}

void TUutfrm::btnApplyClick()
{
    SwitchDatabase();
}

void TUutfrm::SwitchDatabase()
{
    const QString marked = MarkedFileName();
    if (!marked.isEmpty() && marked != StoredFileName()) {
        std::unique_ptr<RTA_UUT> replacement;
        try {
            if (!UutDirectory().isEmpty()) {
                replacement = std::make_unique<RTA_UUT>(PathFromQt(UutDirectory() + marked));
            } else {
                // The user's own copy first, then the delivered one; saved as the user's copy.
                replacement = std::make_unique<RTA_UUT>(PathFromQt(DataFileReadPath(marked)));
                replacement->SetFilePath(PathFromQt(DataFileSavePath(marked)));
            }
        } catch (const std::exception&) {
            replacement.reset();
        }
        if (!replacement) {
            CurrentPrompt().Message(this, tr(kSwitchFailed));
            MarkStoredFile();
        } else {
            // The database being left is written now; a failed write leaves its file as it was.
            if (CurrentUut && CurrentUut->Close() != 0)
                CurrentPrompt().Message(this, ToQt(LoadMessage(msg::Err73)));
            replacement->SetSaveFailureHandler(
                [](Status status) { CurrentPrompt().Message(nullptr, ToQt(LoadMessage(static_cast<MessageId>(status)))); });
            CurrentUut = std::move(replacement);
            SettingsStore().Write(settings::uut_info::FileName, marked);
            // A relay being created or changed belonged to the other database.
            if (mode_ != Mode::Browse && !closing_)
                EnterBrowseMode();
            FillRelayNames(QString());
        }
    }
    btnApply->setEnabled(false);
}

}  // namespace kov
