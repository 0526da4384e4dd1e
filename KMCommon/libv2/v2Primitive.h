// Undoable edits of a planar map, and the memo that replays a list of them
// as one.
#pragma once

namespace v2 {

// Concrete edits override Execute and Unexecute and call the base to keep
// the flag. Neither checks the flag: executing twice replays twice.
class Primitive {
public:
    Primitive() = default;
    virtual ~Primitive() = default;
    Primitive(const Primitive&) = delete;
    Primitive& operator=(const Primitive&) = delete;

    virtual void Execute() { m_executed = true; }
    virtual void Unexecute() { m_executed = false; }

    Primitive* Next() const { return m_next; }
    Primitive* Prev() const { return m_prev; }
    bool IsExecuted() const { return m_executed; }

private:
    friend class PvMemo;

    Primitive* m_next = nullptr;
    Primitive* m_prev = nullptr;
    bool m_executed = false;
};

// Owns the primitives appended to it; redo runs them first to last, undo
// last to first.
class PvMemo : public Primitive {
public:
    explicit PvMemo(bool executed);
    ~PvMemo() override;

    void Append(Primitive* p);
    void Execute() override;
    void Unexecute() override;

    Primitive* GetFirst() const { return m_first; }
    Primitive* GetLast() const { return m_last; }

private:
    Primitive* m_first = nullptr;
    Primitive* m_last = nullptr;
};

}  // namespace v2
