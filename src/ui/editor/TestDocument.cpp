#include "ui/editor/TestDocument.h"

#include "model/RTA_Test.h"
#include "ui/common/QtText.h"

namespace kov {

TestDocument::TestDocument(QObject* parent) : QObject(parent) {}

TestDocument::~TestDocument() = default;

QString TestDocument::FilePath() const
{
    return test_ ? PathToQt(test_->FileName()) : QString();
}

RTA_State* TestDocument::CurrentState() const
{
    return test_ ? test_->State(currentState_) : nullptr;
}

void TestDocument::ReplaceTest(std::unique_ptr<RTA_Test> test)
{
    test_ = std::move(test);
    currentState_ = 1;
    resultsFromEarlierRun_ = false;
    emit TestChanged();
    emit FilePathChanged(FilePath());
    CheckModified();
}

void TestDocument::AnnounceTestRewritten()
{
    if (!CurrentState())
        currentState_ = 1;
    emit TestChanged();
    CheckModified();
}

void TestDocument::SetCurrentStateNumber(int number)
{
    if (!test_ || number < 1 || number > test_->StateCount() || number == currentState_)
        return;
    currentState_ = number;
    emit CurrentStateChanged(number);
}

void TestDocument::AnnounceStateEdited(int number, StatePart part, int index)
{
    emit StateChanged(number, part, index);
    CheckModified();
}

void TestDocument::AnnounceStateListEdited()
{
    // The current state stays a state of the test; the editor moves to where the command leaves it.
    if (test_ && currentState_ > test_->StateCount())
        currentState_ = test_->StateCount();
    emit StateListChanged();
    CheckModified();
}

void TestDocument::AnnounceResults()
{
    emit ResultsChanged();
}

void TestDocument::SetResultsFromEarlierRun(bool earlier)
{
    if (resultsFromEarlierRun_ == earlier)
        return;
    resultsFromEarlierRun_ = earlier;
    emit ResultsChanged();
}

void TestDocument::AnnounceSaved()
{
    emit FilePathChanged(FilePath());
    CheckModified();
}

void TestDocument::ClearModified()
{
    if (test_)
        test_->ClearModified();
    CheckModified();
}

void TestDocument::CheckModified()
{
    const bool modified = test_ && test_->IsModified();
    if (modified == modified_)
        return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

}  // namespace kov
