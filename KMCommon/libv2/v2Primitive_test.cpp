/*
 * Tests the memo with a primitive that appends "+name" on Execute, "-name" on Unexecute and
 * "~name" on deletion to one shared string. Each test then reads the call and deletion order from
 * that log.
 */
#include "KMCommon/libv2/v2Primitive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records its calls and its deletion in a shared log.
class Logged : public v2::Primitive {
public:
    Logged(char name, std::string& log) : m_name(name), m_log(log) {}
    ~Logged() override { m_log += std::string("~") + m_name; }
    void Execute() override
    {
        m_log += std::string("+") + m_name;
        Primitive::Execute();
    }
    void Unexecute() override
    {
        m_log += std::string("-") + m_name;
        Primitive::Unexecute();
    }

private:
    char m_name;
    std::string& m_log;
};

TEST(V2Memo, EmptyMemoOnlyFlips)
{
    // A memo built as executed reports so without any children having run.
    v2::PvMemo memo(true);
    EXPECT_TRUE(memo.IsExecuted());
    memo.Unexecute();
    EXPECT_FALSE(memo.IsExecuted());
    memo.Execute();
    EXPECT_TRUE(memo.IsExecuted());
    EXPECT_EQ(memo.GetFirst(), nullptr);
    EXPECT_FALSE(v2::PvMemo(false).IsExecuted());
}

TEST(V2Memo, ReplaysInOrderAndUndoesBackwards)
{
    std::string log;
    {
        v2::PvMemo memo(false);
        for (char c : {'a', 'b', 'c'})
            memo.Append(new Logged(c, log));
        // Append links both ways: the second entry's Prev is the first, and the last entry ends
        // the list.
        EXPECT_EQ(memo.GetFirst()->Next()->Prev(), memo.GetFirst());
        EXPECT_EQ(memo.GetLast()->Next(), nullptr);
        memo.Execute();
        EXPECT_EQ(log, "+a+b+c");
        EXPECT_TRUE(memo.GetLast()->IsExecuted());
        log.clear();
        memo.Unexecute();
        EXPECT_EQ(log, "-c-b-a");
        EXPECT_FALSE(memo.GetFirst()->IsExecuted());
        log.clear();
        memo.Execute();
        memo.Execute();  // not guarded: replays twice
        EXPECT_EQ(log, "+a+b+c+a+b+c");
        log.clear();
    }
    // Leaving the scope destroys the memo, which deletes its children first to last.
    EXPECT_EQ(log, "~a~b~c");
}

// A memo inside a memo runs and is deleted with its parent.
TEST(V2Memo, Nests)
{
    std::string log;
    {
        v2::PvMemo outer(false);
        // Once appended, inner belongs to outer and is not deleted here.
        auto* inner = new v2::PvMemo(false);
        inner->Append(new Logged('x', log));
        outer.Append(new Logged('a', log));
        outer.Append(inner);
        outer.Execute();
        outer.Unexecute();
        // When outer reaches inner, inner runs its own child in place, and on undo it is reversed
        // before 'a'.
        EXPECT_EQ(log, "+a+x-x-a");
        log.clear();
    }
    // Deleting outer deletes 'a' and then inner, which deletes 'x'.
    EXPECT_EQ(log, "~a~x");
}

}  // namespace
