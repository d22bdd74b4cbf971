#pragma once
// The edits of the open test as commands on the test document's undo stack. Each names the state
// it changes by the identity that state had when the edit began, so that an edit never lands in
// another state however the current state moved meanwhile; undo puts back what was there before.

#include <QUndoCommand>

#include <vector>

#include "model/RTA_State.h"
#include "model/RTA_Test.h"
#include "ui/editor/TestDocument.h"

namespace kov {

// A change of one state: its settings before and after (its result is left as it is).
class StateEditCommand : public QUndoCommand {
public:
    StateEditCommand(TestDocument& document, quint64 stateId, RTA_State before, RTA_State after, StatePart part,
                     int index, const QString& text);
    void undo() override;
    void redo() override;

private:
    TestDocument& document_;
    quint64 stateId_;
    RTA_State before_;
    RTA_State after_;
    StatePart part_;
    int index_;
};

// The kinds of state edit, each with its own text ("Time of State 3").
class NameCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class TimeCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class TimeUnitCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class FrequenciesCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class ChannelCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class InputCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class OutputCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};
class NextStateCommand : public StateEditCommand {
public:
    using StateEditCommand::StateEditCommand;
};

// Makes the command for an edit of `part` of state `number` ("Time of State 3").
QUndoCommand* MakeStateEditCommand(TestDocument& document, int number, RTA_State before, RTA_State after,
                                   StatePart part, int index, const QString& what);

// Insert, append, delete, move or copy through the core operation; undo puts the whole list back.
class StateListCommand : public QUndoCommand {
public:
    StateListCommand(TestDocument& document, int operation, int from, int to, int currentAfter, const QString& text);
    void undo() override;
    void redo() override;

private:
    TestDocument& document_;
    int operation_, from_, to_;
    RTA_Test before_;
    std::vector<quint64> idsBefore_;
    int currentBefore_;
    int currentAfter_;
};

// A change of the whole test (relay configuration, expected operations, results loaded).
class TestContentsCommand : public QUndoCommand {
public:
    TestContentsCommand(TestDocument& document, const RTA_Test& after, const QString& text,
                        TestDocument::Restored what);
    void undo() override;
    void redo() override;

private:
    TestDocument& document_;
    RTA_Test before_;
    RTA_Test after_;
    std::vector<quint64> ids_;
    int current_;
    TestDocument::Restored what_;
};

}  // namespace kov
