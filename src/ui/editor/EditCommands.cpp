/*
 * Implements the undo commands of the test document. State edits keep a before and an after copy
 * of one state and pass the chosen copy, with the edited part and index, to RestoreState under the
 * state's identity. List edits and whole-test edits copy the entire test, the identity list and
 * the current state number in their constructors, so they must be created before the document
 * changes.
 */
#include "ui/editor/EditCommands.h"

#include <utility>

namespace kov {

StateEditCommand::StateEditCommand(TestDocument& document, quint64 stateId, RTA_State before, RTA_State after,
                                   StatePart part, int index, const QString& text)
    : QUndoCommand(text), document_(document), stateId_(stateId), before_(std::move(before)),
      after_(std::move(after)), part_(part), index_(index)
{
}

void StateEditCommand::undo()
{
    // Undo and redo differ only in which copy of the state they pass.
    document_.RestoreState(stateId_, before_, part_, index_);
}

void StateEditCommand::redo()
{
    document_.RestoreState(stateId_, after_, part_, index_);
}

QUndoCommand* MakeStateEditCommand(TestDocument& document, int number, RTA_State before, RTA_State after,
                                   StatePart part, int index, const QString& what)
{
    // The number is turned into an identity now, so the command must be made while `number` still
    // names the edited state.
    const quint64 id = document.StateId(number);
    switch (part) {
    // The subclasses only inherit the base constructor, so each case differs from the fallback in
    // its type alone.
    case StatePart::Name: return new NameCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::Time: return new TimeCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::TimeUnit:
        return new TimeUnitCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::Frequencies:
        return new FrequenciesCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::Channel:
        return new ChannelCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::Input: return new InputCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::Output:
        return new OutputCommand(document, id, std::move(before), std::move(after), part, index, what);
    case StatePart::NextState:
        return new NextStateCommand(document, id, std::move(before), std::move(after), part, index, what);
    // StatePart::All leaves the switch and gets the plain base command below.
    case StatePart::All: break;
    }
    return new StateEditCommand(document, id, std::move(before), std::move(after), part, index, what);
}

// before_ and idsBefore_ are taken from the document here, so constructing the command before the
// list operation runs is what makes undo possible.
StateListCommand::StateListCommand(TestDocument& document, int operation, int from, int to, int currentAfter,
                                   const QString& text)
    : QUndoCommand(text), document_(document), operation_(operation), from_(from), to_(to),
      before_(*document.Test()), idsBefore_(document.StateIds()), currentBefore_(document.CurrentStateNumber()),
      currentAfter_(currentAfter)
{
}

void StateListCommand::undo()
{
    // Undo puts back the whole snapshot, identities and current number included, instead of
    // reversing the operation.
    document_.RestoreContents(before_, idsBefore_, currentBefore_, TestDocument::Restored::StateList);
}

void StateListCommand::redo()
{
    // Redo replays the operation each time, including the first redo that a QUndoStack push
    // performs.
    document_.ApplyStateList(operation_, from_, to_, currentAfter_);
}

// before_ is the test as it stands at construction; after_ is the caller's new test.
TestContentsCommand::TestContentsCommand(TestDocument& document, const RTA_Test& after, const QString& text,
                                         TestDocument::Restored what)
    : QUndoCommand(text), document_(document), before_(*document.Test()), after_(after), ids_(document.StateIds()),
      current_(document.CurrentStateNumber()), what_(what)
{
}

void TestContentsCommand::undo()
{
    document_.RestoreContents(before_, ids_, current_, what_);
}

void TestContentsCommand::redo()
{
    // Both directions pass the identity list and the current number captured at construction; only
    // the test contents differ.
    document_.RestoreContents(after_, ids_, current_, what_);
}

}  // namespace kov
